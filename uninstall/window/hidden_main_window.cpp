/*
 * Carries the run from one modal box to the next without ever showing itself. The exec result of
 * each box is posted back as a command code and handled later from the event loop. Confirming
 * leads to the progress box. Ending, or Exit in the File menu, closes the window and ends the
 * event loop with 0. Every Edit menu item is added disabled.
 */
#include "uninstall/window/hidden_main_window.h"

#include <QApplication>
#include <QMenuBar>

#include "uninstall/command_codes.h"
#include "uninstall/window/confirmation_box.h"
#include "uninstall/window/control_text.h"
#include "uninstall/window/pictures.h"

namespace kavrik::uninstall {

HiddenMainWindow::HiddenMainWindow(UninstallModel& model, ProgressPorts ports) : model_(model), ports_(ports) {
    // This window ends the run. Qt's own rule would end it when the confirmation box closes,
    // the last visible window for a moment, and take the progress box down with it.
    QApplication::setQuitOnLastWindowClosed(false);
    setWindowTitle(ControlText(model.Text(text_key::kMainWindowTitle)));
    setWindowIcon(ProgramIcon());
    setGeometry(0, 0, 200, 46);

    QMenu* file = menuBar()->addMenu("&File");
    connect(file->addAction("E&xit"), &QAction::triggered, this, [this] { PostCommand(kMenuExit); });
    QMenu* edit = menuBar()->addMenu("&Edit");
    for (const char* item : {"&Undo", "&Redo", "", "Cu&t", "&Copy", "&Paste", "&Delete"}) {
        // An empty entry in the list stands for a separator.
        if (*item == '\0') {
            edit->addSeparator();
            continue;
        }
        edit->addAction(item)->setEnabled(false);
    }
}

void HiddenMainWindow::PostCommand(int code) {
    // Queued rather than called directly: OnCommand returns and the finished box is destroyed
    // before the next box starts, and the call stack does not grow with each box.
    QMetaObject::invokeMethod(
        this, [this, code] { OnCommand(code); }, Qt::QueuedConnection);
}

void HiddenMainWindow::OnCommand(int code) {
    switch (code) {
        case kConfirmRemoval: {
            ConfirmationBox box(model_);
            // The result of exec, such as kStartRemoval or kEndUninstall, becomes the next
            // command.
            PostCommand(box.exec());
            break;
        }
        case kStartRemoval: {
            ProgressBox box(model_, ports_);
            PostCommand(box.exec());
            break;
        }
        case kEndUninstall:
        case kMenuExit:
            close();
            QApplication::exit(0);
            break;
        // Any other code is ignored, and the window waits in the event loop.
        default: break;
    }
}

}  // namespace kavrik::uninstall
