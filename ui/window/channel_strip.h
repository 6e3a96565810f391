// The main window's channels' strip with wideband I/Q input: a drop-down choosing the channel
// the waterfall and the status and squitter lines follow, and a table of every channel with
// its counts, which a timer refreshes from the channels' counters (the decoding threads only
// count; nothing is sent per burst). The texts come from channel_rows.h.
//
// Threads: window thread only.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog/dialog_units.h"

class QComboBox;
class QTableWidget;

namespace kavrik::window {

class ChannelStrip : public QWidget {
    Q_OBJECT
public:
    using Row = std::function<std::array<std::string, 4>(int channel)>;

    // The strip's height in dialog units.
    static constexpr int kHeight = 90;
    // How often the table reads the counters.
    static constexpr int kRefreshMs = 500;

    // `names` label the channels in the drop-down; `row` gives channel c's row.
    ChannelStrip(const platform::DialogUnits& units, int widthUnits, const std::vector<std::string>& names, Row row,
                 QWidget* parent);

    QComboBox* Choice() const { return choice_; }
    QTableWidget* Table() const { return table_; }
    // Reads every channel's row now (the timer does it every kRefreshMs).
    void Refresh();

Q_SIGNALS:
    void ChannelChosen(int channel);

private:
    Row row_;
    QComboBox* choice_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTimer timer_;
};

}  // namespace kavrik::window
