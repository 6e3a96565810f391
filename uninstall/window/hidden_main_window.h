// The worker's hidden main window: never shown, it carries the run from box to box. Each box
// ends with a command code that is posted back to the window:
//   kConfirmRemoval  run the confirmation box;
//   kStartRemoval    run the progress box (which runs the job);
//   kEndUninstall    and the menu's "E&xit": close; the event loop ends with 0.
#pragma once

#include <QMainWindow>

#include "uninstall/window/progress_box.h"

namespace kavrik::uninstall::window {

class HiddenMainWindow final : public QMainWindow {
public:
    HiddenMainWindow(UninstallModel& model, ProgressPorts ports);

    // Queues the command for the window's thread; returns at once.
    void PostCommand(int code);

private:
    void OnCommand(int code);

    UninstallModel& model_;
    ProgressPorts ports_;
};

}  // namespace kavrik::uninstall::window
