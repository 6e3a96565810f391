#include "decoder_window.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>

#include "about_box.h"
#include "decoder_window_logic.h"
#include "platform/dialog/dialog_text.h"
#include "platform/dialog/dialog_units.h"
#include "program_icon.h"
#include "spin_arrows.h"
#include "ui/spectrum/spectrum_view.h"
#include "ui/squitters/squitters_window.h"

namespace kavrik::window {

namespace {

// The decoder's text is bytes: what came off the air (seven bits), the formatter's ASCII and the
// station names as the configuration file holds them. Each byte is one character, so nothing
// is lost, a name cut inside a multi-byte sequence breaks no other text, and a text that grows
// never changes what it showed before.
QString Text(std::string_view text) { return platform::Latin1Text(text); }

// Where the installed manual is: beside the program's share/doc, else the configured prefix.
// Check boxes with the classic narrow gap between box and caption, so the template's captions
// fit the widths it gives them.
class CheckBoxStyle : public QProxyStyle {
public:
    CheckBoxStyle() : QProxyStyle(QApplication::style()->name()) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_CheckBoxLabelSpacing) return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A caption a little wider than its box in this font gets the room to its right, up to the
// next control on its row or the inner edge of its group, so nothing is cut off.
void WidenCheckBoxes(QWidget* window) {
    const QList<QCheckBox*> boxes = window->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
    const QList<QGroupBox*> groups = window->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    for (QCheckBox* box : boxes) {
        const int wanted = box->sizeHint().width();
        if (wanted <= box->width()) continue;
        int limit = box->x() + wanted;
        for (QGroupBox* group : groups)
            if (group->geometry().contains(box->geometry().topLeft())) limit = std::min(limit, group->geometry().right() - 1);
        for (QCheckBox* other : boxes)
            if (other != box && other->y() == box->y() && other->x() > box->x()) limit = std::min(limit, other->x() - 2);
        if (limit - box->x() > box->width()) box->resize(limit - box->x(), box->height());
    }
}

}  // namespace

DecoderWindow::DecoderWindow(platform::MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      boxes_(boxes),
      checkBoxStyle_(std::make_unique<CheckBoxStyle>()),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    Build();
}

DecoderWindow::~DecoderWindow() = default;

void DecoderWindow::Build() {
    setWindowTitle(QString::fromLatin1(kDecoderWindowCaption));
    setWindowIcon(ProgramIcon());
    const platform::DialogUnits base =
        platform::FixDialog(*this, platform::DialogFont(platform::FontFace::Sans, platform::FontSize::WholePixels),
                            kDecoderWindowWidth, kDecoderWindowHeight, platform::kWholePixelUnits);

    QWidget* previous = nullptr;
    auto place = [&](QWidget* w, const ControlSpec& c) {
        base.Place(*w, c.id, {c.x, c.y, c.w, c.h});
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
    };
    for (const ControlSpec& c : DecoderWindowControls()) {
        const QString caption = QString::fromLatin1(c.caption);
        switch (c.kind) {
            case ControlKind::Display:
                spectrum_ = new ui::SpectrumView(this);
                place(spectrum_, c);
                break;
            case ControlKind::Spin:
                gain_ = new SpinArrows(this);
                place(gain_, c);
                connect(gain_, &SpinArrows::DeltaPos, this, &DecoderWindow::GainChanged);
                break;
            case ControlKind::DetailsLine:
                details_ = new QLineEdit(this);
                details_->setReadOnly(true);
                place(details_, c);
                break;
            case ControlKind::SummaryLine:
            case ControlKind::StatusLine: {
                auto* line = new QLabel(caption, this);
                line->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                line->setAlignment(c.kind == ControlKind::StatusLine ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
                line->setTextFormat(Qt::PlainText);
                place(line, c);
                (c.kind == ControlKind::StatusLine ? status_ : squitterLine_) = line;
                break;
            }
            case ControlKind::TextBox:
                text_ = new QPlainTextEdit(this);
                text_->setReadOnly(true);
                text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                text_->setLineWrapMode(QPlainTextEdit::NoWrap);
                text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                text_->setTabChangesFocus(true);
                place(text_, c);
                break;
            case ControlKind::Group: {
                auto* group = new QGroupBox(caption, this);
                group->setFocusPolicy(Qt::NoFocus);
                place(group, c);
                group->lower();
                break;
            }
            case ControlKind::CheckBox: {
                auto* box = new QCheckBox(caption, this);
                box->setStyle(checkBoxStyle_.get());
                place(box, c);
                const int controlId = c.id;
                if (controlId == id::kDxAtlas) {
                    connect(box, &QCheckBox::clicked, this, &DecoderWindow::DxAtlasClicked);
                } else if (controlId == id::kSquitters) {
                    connect(box, &QCheckBox::clicked, this, &DecoderWindow::SquittersClicked);
                } else if (controlId == id::kSpectrum) {
                    connect(box, &QCheckBox::clicked, this, &DecoderWindow::SpectrumClicked);
                } else {
                    connect(box, &QCheckBox::clicked, this, [this, controlId](bool on) { OptionClicked(controlId, on); });
                }
                break;
            }
            case ControlKind::Label: {
                auto* label = new QLabel(caption, this);
                place(label, c);
                break;
            }
            case ControlKind::List:
                aircraft_ = new QListWidget(this);
                aircraft_->setSortingEnabled(false);
                aircraft_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                place(aircraft_, c);
                connect(aircraft_, &QListWidget::itemDoubleClicked, this, &DecoderWindow::AircraftDoubleClicked);
                break;
            case ControlKind::Button: {
                auto* button = new QPushButton(caption, this);
                place(button, c);
                if (c.id == id::kExit) {
                    button->setDefault(true);
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::accept);
                } else if (c.id == id::kClear) {
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::ClearClicked);
                } else if (c.id == id::kDelete) {
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::DeleteClicked);
                } else if (c.id == id::kHelp) {
                    button->hide();  // the manual opens with F1
                    connect(button, &QPushButton::clicked, this, &DecoderWindow::ShowManual);
                }
                break;
            }
        }
    }

    WidenCheckBoxes(this);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &DecoderWindow::ShowManual);
    auto* about = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &DecoderWindow::ShowAbout);

    spectrumGain_ = kStartGain;
    spectrum_->SetGain(static_cast<int>(spectrumGain_));
    spectrum_->SetSpectrumOn(false);
}

void DecoderWindow::Attach(Receiver receiver) {
    receiver_ = std::move(receiver);
    // Options given on the command line show as checked boxes; otherwise all start unchecked.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        if (const std::atomic<bool>* flag = OptionFlag(receiver_.decoder->Options(), box->objectName().toInt()))
            box->setChecked(flag->load());
    }
    squitters_ = std::make_unique<ui::SquittersWindow>(*receiver_.decoder, this);
    squitters_->hide();
}

template <class F>
void DecoderWindow::OnWindowThread(F&& work) {
    QMetaObject::invokeMethod(this, std::forward<F>(work), Qt::QueuedConnection);
}

// --- The decoder's window port.

void DecoderWindow::SetStatusLine(std::string_view text) {
    OnWindowThread([this, t = Text(text)] { status_->setText(t); });
}

void DecoderWindow::ShowListening() { SetStatusLine("Listening"); }

void DecoderWindow::SetSquitterLine(std::string_view text) {
    OnWindowThread([this, t = Text(text)] { squitterLine_->setText(t); });
}

void DecoderWindow::SetAircraftDetails(std::string_view text) {
    OnWindowThread([this, t = Text(text)] { details_->setText(t); });
}

void DecoderWindow::AircraftListInsert(int position, std::string_view flightId) {
    OnWindowThread([this, position, t = Text(flightId)] {
        const int at = position < 0 || position > aircraft_->count() ? aircraft_->count() : position;
        aircraft_->insertItem(at, t);
    });
}

void DecoderWindow::AircraftListReset() {
    OnWindowThread([this] { aircraft_->clear(); });
}

void DecoderWindow::PostSquitterUpdate(const protocol::SquitterRecord& record) {
    OnWindowThread([this, record] {
        if (squitters_) squitters_->UpdateSquittersWindow(record);
        if (receiver_.squitterShown) receiver_.squitterShown(record);
    });
}

void DecoderWindow::PostSpectrumUpdate(const modem::SampleBlock& block) {
    // The slot goes with its block, so a slot mark stands in the column of the block that
    // brought the new slot however late the window draws it.
    spectrum_->PostSpectrumUpdate(block, receiver_.publishedSlot ? receiver_.publishedSlot() : 0);
}

void DecoderWindow::WindowTextChanged() {
    OnWindowThread([this] {
        reload_ = true;
        update();
    });
}

// --- Events.

void DecoderWindow::paintEvent(QPaintEvent* event) {
    // The waterfall repaints itself; every paint of the window proper shows the newest text.
    if (reload_) ReloadText();
    QDialog::paintEvent(event);
}

void DecoderWindow::ReloadText() {
    reload_ = false;
    if (!receiver_.decoder) return;
    QScrollBar* bar = text_->verticalScrollBar();
    const int position = bar->value();
    const std::string text = receiver_.decoder->WindowText();
    text_->setPlainText(Text(text));
    bar->setValue(position);
}

void DecoderWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    reload_ = true;
    update();
}

void DecoderWindow::OptionClicked(int controlId, bool checked) {
    if (!receiver_.decoder) return;
    if (std::atomic<bool>* flag = OptionFlag(receiver_.decoder->Options(), controlId)) flag->store(checked);
}

void DecoderWindow::GainChanged(int delta) {
    spectrumGain_ = GainAfterSpin(spectrumGain_, delta);
    spectrum_->SetGain(static_cast<int>(spectrumGain_));
}

void DecoderWindow::DeleteClicked() {
    if (!receiver_.decoder) return;
    const QList<QListWidgetItem*> selected = aircraft_->selectedItems();
    receiver_.decoder->DeleteAircraftAt(selected.isEmpty() ? -1 : aircraft_->row(selected.first()));
}

void DecoderWindow::ClearClicked() {
    if (receiver_.decoder) receiver_.decoder->ClearWindowText();
    reload_ = true;
    update();
}

void DecoderWindow::AircraftDoubleClicked() {
    if (!receiver_.decoder) return;
    receiver_.decoder->ShowAircraftDetails(aircraft_->currentRow());
    if (receiver_.refreshMap) receiver_.refreshMap();
}

void DecoderWindow::DxAtlasClicked(bool checked) {
    if (checked) {
        if (receiver_.atlasStart) receiver_.atlasStart();
    } else if (receiver_.atlasStop) {
        receiver_.atlasStop();
    }
}

void DecoderWindow::UncheckDxAtlas() { Control<QCheckBox>(id::kDxAtlas)->setChecked(false); }

void DecoderWindow::SquittersClicked(bool checked) {
    if (!squitters_) return;
    if (checked && !squittersPlaced_) {
        // First shown beside the main window, on its right or its left, where the screen has
        // room; on a screen too small for both, at the screen's right edge, where it hides the
        // least of the decoded text.
        squittersPlaced_ = true;
        const QRect frame = frameGeometry();
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
        const int width = squitters_->frameGeometry().width();
        QPoint at(frame.right() + 8, frame.top());
        if (screen.isValid() && at.x() + width > screen.right()) {
            if (frame.left() - 8 - width >= screen.left()) {
                at.setX(frame.left() - 8 - width);
            } else {
                at.setX(std::max(screen.left(), screen.right() + 1 - width));
            }
        }
        squitters_->move(at);
    }
    squitters_->setVisible(checked);
}

void DecoderWindow::SpectrumClicked(bool checked) { spectrum_->SetSpectrumOn(checked); }

void DecoderWindow::ShowEndOfRecording() { status_->setText(QStringLiteral("End of recording")); }

void DecoderWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* about = menu.addAction(QString::fromLatin1(kAboutCommand), this, &DecoderWindow::ShowAbout);
    about->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    QAction* manual = menu.addAction(QStringLiteral("&Manual"), this, &DecoderWindow::ShowManual);
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    menu.exec(event->globalPos());
}

void DecoderWindow::ShowAbout() {
    AboutBox box(this);
    box.exec();
}

void DecoderWindow::ShowManual() {
    const std::filesystem::path path =
        ManualPath(ManualFolders(QDir::currentPath().toStdString(), QCoreApplication::applicationDirPath().toStdString()));
    // As the shell's "open" verb: nothing is said when there is no manual or no program for it.
    if (!path.empty()) openUrl_(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

// --- Exit.

bool DecoderWindow::ConfirmExit() {
    if (exiting_) return true;
    if (!boxes_.AskYesNo(this, kProgramName, kExitQuestion)) return false;
    exiting_ = true;
    if (receiver_.receiverStop) receiver_.receiverStop();
    return true;
}

void DecoderWindow::accept() {
    if (!ConfirmExit()) return;
    QDialog::accept();
    if (receiver_.endProgram) receiver_.endProgram();
}

void DecoderWindow::reject() {}

void DecoderWindow::closeEvent(QCloseEvent* event) {
    if (!ConfirmExit()) {
        event->ignore();
        return;
    }
    event->accept();
    if (receiver_.endProgram) receiver_.endProgram();
}

}  // namespace kavrik::window
