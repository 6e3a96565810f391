/*
 * Implements the map window. MapPort calls edit the scene the window holds and ask for a repaint;
 * mouse and wheel events change the view and the hover text; paintEvent draws both through DrawMap
 * and adds a details strip. Repaints are held back while BeginUpdate calls outnumber EndUpdate
 * calls. A close calls the closed handler once, and Release hides the window, drops both callbacks
 * and schedules deletion.
 */
#include "ui/map/map_window.h"

#include <QCloseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/map/map_render.h"

namespace kavrik::ui {
namespace {

// One notch of a common wheel (120 units) zooms by about 1.2.
constexpr double kZoomPerWheelUnit = 1.0015;

// Twice as wide as high, the world's shape at zoom 1.
constexpr int kMapMinimumWidth = 320;
constexpr int kMapMinimumHeight = 160;

// The details line's field names; each takes what follows it up to the next name, except the
// registration, which stands alone after the flight id.
bool IsFieldName(const QString& word) {
    // Built on the first call; the match is exact and case-sensitive.
    static const QStringList names = {QStringLiteral("UTC"), QStringLiteral("FLT"), QStringLiteral("ICAO"),
                                      QStringLiteral("AID"), QStringLiteral("LAT"), QStringLiteral("LON")};
    return names.contains(word);
}

}  // namespace

// With no parent and Qt::Window the widget is top-level.
MapWindow::MapWindow(std::shared_ptr<const LandShapes> land) : QWidget(nullptr, Qt::Window) {
    scene_.land = std::move(land);
    setWindowTitle(QStringLiteral("KAVRIK Map"));
    // Closing the map is never the end of the program, whatever windows are left.
    setAttribute(Qt::WA_QuitOnClose, false);
    // DrawMap fills every pixel of the window, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    // Move events then arrive with no button held, so the hover text follows the cursor.
    setMouseTracking(true);
    // Room for a readable world and a details line.
    setMinimumSize(kMapMinimumWidth, kMapMinimumHeight);
    // Sizes the view at once so ToScreen works before the first resize event.
    view_.SetSize(size());
}

MapWindow::~MapWindow() = default;

// A placer chooses position and size itself and gets only the asked size. Either way the view
// takes the size the window ends up with.
void MapWindow::Place(int left, int top, int width, int height) {
    if (placer_) {
        placer_(*this, QSize(width, height));
    } else {
        move(left, top);
        resize(width, height);
    }
    view_.SetSize(size());
}

void MapWindow::SetVisible(bool visible) { setVisible(visible); }

// Calls nest; each BeginUpdate needs its EndUpdate before Redraw repaints again.
void MapWindow::BeginUpdate() { ++updateDepth_; }

void MapWindow::EndUpdate() {
    // An unmatched EndUpdate leaves the depth at 0 instead of going negative.
    if (updateDepth_ > 0) --updateDepth_;
    Redraw();
}

void MapWindow::ClearLayers() {
    scene_.layers.clear();
    // The hover text could name a point that no longer exists, so it is cleared along with the
    // layers.
    hoverText_.clear();
    Redraw();
}

int MapWindow::AddLayer() {
    scene_.layers.emplace_back();
    Redraw();
    // The new layer's index, valid until ClearLayers.
    return static_cast<int>(scene_.layers.size()) - 1;
}

void MapWindow::SetLabelColour(int layer, ColourRef colour) {
    // Indices out of range are ignored, as in each layer setter.
    if (layer < 0 || layer >= static_cast<int>(scene_.layers.size())) return;
    scene_.layers[static_cast<std::size_t>(layer)].labelColour = colour;
    Redraw();
}

void MapWindow::SetLabelFont(int layer, const std::string& family, bool italic) {
    if (layer < 0 || layer >= static_cast<int>(scene_.layers.size())) return;
    PointLayer& l = scene_.layers[static_cast<std::size_t>(layer)];
    l.fontFamily = family;
    l.italic = italic;
    Redraw();
}

void MapWindow::SetPointColour(int layer, ColourRef colour) {
    if (layer < 0 || layer >= static_cast<int>(scene_.layers.size())) return;
    scene_.layers[static_cast<std::size_t>(layer)].pointColour = colour;
    Redraw();
}

void MapWindow::SetPoints(int layer, std::vector<MapPoint> points) {
    if (layer < 0 || layer >= static_cast<int>(scene_.layers.size())) return;
    scene_.layers[static_cast<std::size_t>(layer)].points = std::move(points);
    Redraw();
}

void MapWindow::SetClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }

void MapWindow::Release() {
    // Only the first call acts; the callbacks are dropped so nothing calls back into their owners
    // afterwards.
    if (released_) return;
    released_ = true;
    closedHandler_ = nullptr;
    detailsSource_ = nullptr;
    hide();
    deleteLater();
}

void MapWindow::SetStations(std::vector<StationMark> stations) {
    scene_.stations = std::move(stations);
    Redraw();
}

void MapWindow::SetDetailsSource(std::function<std::string(const MapPoint&)> source) { detailsSource_ = std::move(source); }

QImage MapWindow::Render() const {
    // Unlike paintEvent, this leaves out the hover strip.
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    DrawMap(painter, scene_, view_);
    return image;
}

void MapWindow::Redraw() {
    // update() merges requests into one paint event.
    if (updateDepth_ == 0) update();
}

void MapWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawMap(painter, scene_, view_);
    if (hoverText_.empty()) return;

    // The details of the point under the cursor, on a strip along the bottom edge, as many
    // lines high as the window's width needs.
    const QString text = DetailsInFields(hoverText_);
    // Text wraps within the window width less 6 pixels on each side. The strip is capped at the
    // window height, so very long details are cut.
    const QRect room = rect().adjusted(6, 0, -6, 0);
    const QRect needed = painter.fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text);
    const int height = std::min(needed.height() + 6, this->height());
    const QRect strip(0, this->height() - height, width(), height);
    painter.fillRect(strip, QColor(0xFF, 0xFF, 0xE8, 0xF0));
    painter.setPen(Qt::black);
    painter.drawText(strip.adjusted(6, 3, -6, -3), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text);
}

void MapWindow::resizeEvent(QResizeEvent* event) {
    // The centre is kept, so the same world point stays in the middle.
    view_.SetSize(size());
    QWidget::resizeEvent(event);
}

void MapWindow::wheelEvent(QWheelEvent* event) {
    const int units = event->angleDelta().y();
    if (units != 0) {
        // The factor is 1.0015 raised to the units: positive units zoom in, and one notch back
        // divides the zoom by what one notch forward multiplies it by.
        view_.ZoomAbout(event->position(), std::pow(kZoomPerWheelUnit, units));
        // Zooming moves points under a cursor that stays still, so the hover is looked up again.
        UpdateHover(event->position());
        update();
    }
    event->accept();
}

void MapWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragFrom_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void MapWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        // Pans by the motion since the last event, then counts from here, so the steps of a drag
        // add up exactly.
        view_.Pan(event->position() - dragFrom_);
        dragFrom_ = event->position();
        update();
    }
    UpdateHover(event->position());
    event->accept();
}

void MapWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        unsetCursor();
    }
    event->accept();
}

void MapWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Reset sets zoom 1 and centre 0, 0 without Limit; both are within its bounds.
        view_.Reset();
        UpdateHover(event->position());
        update();
    }
    event->accept();
}

void MapWindow::leaveEvent(QEvent* event) {
    if (!hoverText_.empty()) {
        hoverText_.clear();
        update();
    }
    QWidget::leaveEvent(event);
}

void MapWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (released_) return;
    // The handler usually releases this window; keep it alive until the call is over.
    std::function<void()> handler = std::move(closedHandler_);
    closedHandler_ = nullptr;
    if (handler) handler();
}

// Splits on spaces. A field name starts a field: LAT and LON take every word up to the next name,
// and the other names take one word. A word after a full field starts a field of its own. "FLT
// AB123 XYZ LAT 51 12 N" gives "FLT AB123", "XYZ" and "LAT 51 12 N", with non-breaking spaces
// inside each field.
QString DetailsInFields(const std::string& details) {
    const QStringList words = QString::fromStdString(details).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList fields;
    QString field;
    int wordsLeft = 0;  // after a name: how many more words the field takes (-1: up to the next name)
    for (const QString& word : words) {
        if (IsFieldName(word) || wordsLeft == 0) {
            if (!field.isEmpty()) fields.push_back(field);
            field = word;
            const bool position = word == QLatin1String("LAT") || word == QLatin1String("LON");
            wordsLeft = IsFieldName(word) ? (position ? -1 : 1) : 0;
        } else {
            field += QChar::Nbsp + word;
            if (wordsLeft > 0) --wordsLeft;
        }
    }
    if (!field.isEmpty()) fields.push_back(field);
    return fields.join(QLatin1Char(' '));
}

// Falls back to the label when the source gives empty text, and repaints only when the text
// changes, so plain mouse movement costs no paint.
void MapWindow::UpdateHover(QPointF position) {
    std::string text;
    if (const std::optional<PointHit> hit = FindPointAt(scene_, view_, position)) {
        const MapPoint& point = scene_.layers[static_cast<std::size_t>(hit->layer)].points[static_cast<std::size_t>(hit->index)];
        if (detailsSource_) text = detailsSource_(point);
        if (text.empty()) text = point.label;
    }
    if (text != hoverText_) {
        hoverText_ = std::move(text);
        update();
    }
}

}  // namespace kavrik::ui
