// What the command sequence asks of the window side: the background window, message boxes,
// the modal page dialogs, the restart and the end of the main window.
//
// All calls come from the thread that runs the sequence (the main thread).
#pragma once

#include <string>

namespace kavrik::setup {

enum class MessageIcon { Error, Warning, Question };

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // Shows the main window maximised and paints the background picture.
    virtual void ShowBackground() = 0;
    // A message box without owner window, with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // A message box owned by the main window with Yes and No and the question icon; true on Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // Shows page `page` (0 to 9) as a modal dialog owned by the main window and gives back the
    // command code it ended with (PageNext, PageBack or SetupEnd).
    virtual int ShowPage(int page) = 0;
    // Asks the system to restart.
    virtual void RestartSystem() = 0;
    // Closes (destroys) the main window; the message loop then ends.
    virtual void Close() = 0;
};

}  // namespace kavrik::setup
