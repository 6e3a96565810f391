// The main window: the waterfall with its gain arrows, the aircraft details, squitter and
// status lines, the decoded text (newest burst on top), the option boxes, the "Aircraft Data"
// list with "Clear" and "Delete", and "Exit". It hosts the Squitters window and is the
// decoder's window port; the program's fan-out also hands it the modem's spectrum blocks.
//
// Threads: the widgets live on the window (main) thread. The WindowPort operations and
// PostSpectrumUpdate may be called on any thread; each hands its work to the window thread as a
// queued call (the spectrum view, a copy of the block) and returns at once, so the decoder never
// waits for the window (and the aircraft-list calls, made under the aircraft table's lock,
// cannot deadlock). Queued calls keep their order.
#pragma once

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel_counters.h"
#include "decoder_window_layout.h"
#include "modem/sample_block.h"
#include "platform/dialog/message_boxes.h"
#include "protocol/decoder.h"
#include "protocol/ports.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStyle;
class QUrl;

namespace kavrik::spectrum {
class SpectrumView;
}  // namespace kavrik::spectrum
namespace kavrik::squitters {
class SquittersWindow;
}  // namespace kavrik::squitters

namespace kavrik::window {

class ChannelStrip;
class DecodedTextBox;
class NewestFirstText;
class SpinArrows;
class WindowSettings;

class DecoderWindow : public QDialog, public protocol::WindowPort {
    Q_OBJECT
public:
    // What the window drives once the receiver exists.
    struct Receiver {
        protocol::Decoder* decoder = nullptr;
        std::function<void()> receiverStop;                                  // save, map, capture, feed (in that order)
        std::function<void()> endProgram;                                    // after a confirmed exit
        std::function<int()> publishedSlot;                                  // the modem's slot number, for the slot marks
        std::function<bool()> atlasStart;                                    // "DxAtlas" checked; false when no map was made
        std::function<void()> atlasStop;                                     // "DxAtlas" unchecked
        std::function<void()> refreshMap;                                    // after a double-click in the aircraft list
        std::function<void(const protocol::SquitterRecord&)> squitterShown;  // after the Squitters window
    };

    explicit DecoderWindow(platform::MessageBoxes& boxes, QWidget* parent = nullptr);
    ~DecoderWindow() override;

    // Wideband I/Q input: the channels' strip below the controls, the window taller by its
    // height (nothing above it moves); the text box then shows every channel's bursts, each
    // headed by its channel as the decoders flush it. Before Attach.
    struct Channels {
        std::vector<double> hz;                                        // each channel, as given
        std::function<void(int)> show;                                 // the drop-down's choice
        std::function<const program::ChannelCounters&(int)> counters;  // each channel's
    };
    void ShowChannels(Channels channels);
    // The strip; null with audio input.
    ChannelStrip* ChannelsStrip() const { return strip_; }

    // Remembers the boxes, the gain and the window places there (it must outlive the window);
    // before Attach, which restores them. Without it nothing is remembered.
    void UseSettings(WindowSettings* settings) { settings_ = settings; }
    // Connects the receiver; before the window is shown.
    void Attach(Receiver receiver);
    // Once the window shows: opens what was open at the end of the last run (the Squitters
    // window, the map).
    void ShowRestoredWindows();
    // Sizes and places a window that opens beside this one (see window_places.h), or puts it
    // back where the user left it; `name` keeps its place apart from the others.
    void PlaceCompanion(QWidget& companion, const QString& name, QSize size);
    // Opens the manual (F1) through this instead of the desktop (tests).
    void SetUrlOpener(std::function<void(const QUrl&)> open) { openUrl_ = std::move(open); }

    // The control with the given id ("1002"), for the program and tests.
    template <class T>
    T* Control(int controlId) const {
        return findChild<T*>(QString::number(controlId));
    }
    spectrum::SpectrumView* Spectrum() const { return spectrum_; }
    squitters::SquittersWindow* Squitters() const { return squitters_.get(); }
    float SpectrumGain() const { return spectrumGain_; }
    // Nothing more will come: the recording has been played to its end.
    void ShowEndOfRecording();
    void ShowAbout();
    void ShowManual();
    // "DxAtlas" unchecked from outside (the map was closed by its user).
    void UncheckDxAtlas();

    // protocol::WindowPort, any thread.
    void SetStatusLine(std::string_view text) override;
    void SetSquitterLine(std::string_view text) override;
    void SetAircraftDetails(std::string_view text) override;
    void AircraftListInsert(int position, std::string_view flightId) override;
    void AircraftListReset() override;
    void PostSquitterUpdate(const protocol::SquitterRecord& record) override;
    void WindowTextChanged() override;
    void FrameFlushed(std::string_view text) override;
    // The block the modem just processed, for the waterfall; any thread.
    void PostSpectrumUpdate(const modem::SampleBlock& block);

public Q_SLOTS:
    void accept() override;  // "Exit" or Enter
    void reject() override;  // Escape: nothing

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build();
    void OptionClicked(int controlId, bool checked);
    void GainChanged(int delta);
    void DeleteClicked();
    void ClearClicked();
    void AircraftDoubleClicked();
    void DxAtlasClicked(bool checked);
    void SquittersClicked(bool checked);
    void SpectrumClicked(bool checked);
    void SquittersClosed();
    void ChannelChosen(int channel);
    void ShowHelpMenu();
    void ShowGain();
    bool ConfirmExit();
    void ReloadText();
    template <class F>
    void OnWindowThread(F&& work);

    platform::MessageBoxes& boxes_;
    std::unique_ptr<QStyle> checkBoxStyle_;
    Receiver receiver_;
    std::function<void(const QUrl&)> openUrl_;
    spectrum::SpectrumView* spectrum_ = nullptr;
    SpinArrows* gain_ = nullptr;
    QLineEdit* details_ = nullptr;
    QLabel* squitterLine_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* gainValue_ = nullptr;
    DecodedTextBox* text_ = nullptr;
    QListWidget* aircraft_ = nullptr;
    std::unique_ptr<squitters::SquittersWindow> squitters_;
    Channels channels_;
    ChannelStrip* strip_ = nullptr;
    std::unique_ptr<NewestFirstText> allText_;  // with the strip: every channel's bursts
    float spectrumGain_ = 4.0f;
    bool reload_ = false;  // text box 1002 is reloaded from the window text at the next paint
    bool exiting_ = false;
    WindowSettings* settings_ = nullptr;
    QPointer<QWidget> mapWindow_;  // the other window placed beside this one, while it exists
    int controlsLeft_ = 0;         // pixels from the client area's left edge to the controls' column
};

}  // namespace kavrik::window
