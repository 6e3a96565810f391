// The Squitters window (template 136, "Squitters"): what the last ground-station squitter said
// (acknowledgements, slot assignments, its summary) and the last status of every station seen.
// It is owned by the main window, which shows and hides it with the "Squitters" box; its own
// close box tells the main window (which unchecks the box), Escape does nothing. Its background
// can be dragged to move it, also where no window manager gives it a title bar.
//
// Window thread only. The squitter clock has no drawing of its own: its one-second tick is the
// decoder's TickSquitterClock, and its text appears only where a summary is built (pane 1028
// here, the squitter line of the main window), at the moment of the update.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <QDialog>

#include "protocol/squitter_record.h"
#include "ui/squitters/squitters_panes.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace kavrik::protocol {
class Decoder;
}

namespace kavrik::ui {

class SquittersWindow : public QDialog {
    Q_OBJECT

public:
    // Pane ids; each pane's objectName is its id ("1026" etc.).
    static constexpr int kAcknowledgements = 1026;
    static constexpr int kAssignments = 1027;
    static constexpr int kGroundStationStatus = 1028;
    static constexpr int kStations = 1030;
    static constexpr int kSmartDisplay = 1040;

    // The decoder's lookups go into the panes' texts (station names, frequencies, aircraft
    // labels, the clock); it must outlive the window.
    explicit SquittersWindow(const protocol::Decoder& decoder, QWidget* parent = nullptr);

    // A squitter has been decoded (the record is a copy made for the window).
    void UpdateSquittersWindow(const protocol::SquitterRecord& record);

    // The text last set in pane 1026, 1027, 1028 or 1030, lines ending in "\r\n"; before the
    // first update the caption the pane starts with. Empty for any other id.
    std::string PaneText(int id) const;
    bool SmartDisplay() const;
    void SetSmartDisplay(bool on);
    const SquittersWindowState& State() const { return state_; }
    // Called when the user closes the window with its close box; the window stays as it is.
    void SetClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetPane(int id, const std::string& text);

    const protocol::Decoder& decoder_;
    SquittersWindowState state_;
    std::map<int, std::string> paneTexts_;
    QLabel* acknowledgements_ = nullptr;
    QLabel* assignments_ = nullptr;
    QLabel* groundStationStatus_ = nullptr;
    QPlainTextEdit* stations_ = nullptr;
    QCheckBox* smartDisplay_ = nullptr;
    std::function<void()> closed_;
    bool dragging_ = false;
    QPoint dragOffset_;  // from the window's top left to the cursor
};

}  // namespace kavrik::ui
