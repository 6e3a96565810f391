// What the removal job needs of the window it reports to (the progress box), and of the
// outside world. The job calls these from its own thread.
#pragma once

#include <string>

namespace kavrik::uninstall {

class RemovalView {
public:
    virtual ~RemovalView() = default;
    // The progress bar's range 0..total and its advance by one unit; neither waits.
    virtual void SetRange(int total) = 0;
    virtual void Advance() = 0;
    // A group is finished (kSharedFilesDone..kRegistryKeysDone); returns once the view has
    // handled it.
    virtual void SectionDone(int code) = 0;
    // The job has finished; returns at once.
    virtual void RemovalDone() = 0;
    // Asks whether to remove a shared file whose count reached zero; waits for the answer, one
    // of kAnswerYes, kAnswerNo, kAnswerYesToAll, kAnswerNoToAll.
    virtual int AskSharedFile(const std::string& path) = 0;
    // A message box (text, caption) that the job waits for, e.g. "Cannot unregister DLL".
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// Starts the unregistration process and waits for it to end; false when it cannot be started.
class Unregistration {
public:
    virtual ~Unregistration() = default;
    virtual bool RunAndWait() = 0;
};

}  // namespace kavrik::uninstall
