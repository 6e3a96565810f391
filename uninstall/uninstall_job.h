// The removal job: undoes the installation the record lists, in a fixed order, on a thread of
// its own, and reports to its view (the progress box) as it goes.
//
//   1. the DLLs' unregistration, in a separate process the job waits for;
//   2. SHAREDFILES and STDFILES: each file's shared count is taken down by one; a file still
//      counted stays, a file without a count is deleted, a file whose count reached zero is
//      deleted only when the user agrees (one pair of answers serves both sections, and after
//      "Yes to All" or "No to All" nobody is asked again);
//   3. APPFILES (a missing file is no error, a write-protected one is deleted anyway);
//   4. APPFOLDERS and APPDIR (only empty folders go), then the installation folder itself:
//      the folder of the record's own path, which a reinstall into an existing folder does not
//      list. It goes when empty; otherwise it is listed, so that a run that leaves it never
//      reports success;
//   5. REGENTRY keys (never a top-level key or one named SOFTWARE).
// Nothing is removed through a symbolic link inside the installation (see InstallationTree):
// the folders the record lists and the installation folder are the tree's roots. What cannot
// be reached that way is listed with the reason.
// Each group ends with a pause of `pause` and its SectionDone; the end with RemovalDone. The
// record lists the latest creation first, so files go before their folders and subkeys before
// their parents. What cannot be removed is added to the model's errors.
//
// The object must outlive its thread: the owner calls Wait() before destroying it.
#pragma once

#include <atomic>
#include <chrono>

#include "platform/registry.h"
#include "setupsupport/thread.h"
#include "uninstall/removal_steps.h"
#include "uninstall/removal_view.h"
#include "uninstall/uninstall_model.h"

namespace kavrik::uninstall {

struct JobPorts {
    platform::Registry& registry;
    RemovalView& view;
    Unregistration& unregistration;
};

class UninstallJob final : public setupsupport::thread::Thread {
public:
    UninstallJob(UninstallModel& model, JobPorts ports, std::chrono::milliseconds pause = std::chrono::milliseconds(200))
        : model_(model), ports_(ports), pause_(pause) {}
    ~UninstallJob() override { Wait(); }

    // Run() has returned: nothing more will reach the view.
    bool finished() const { return finished_.load(); }

    // The number of record lines the progress bar counts.
    static int TotalSteps(const RecordText& record);

protected:
    void Run() override;

private:
    void Remove(const RecordText& record);
    void RemoveSharedFiles(const RecordText& record, const char* section);
    void RemoveFolders(const RecordText& record, const char* section);
    void RemoveApplicationFolders(const RecordText& record);
    void RemoveInstallationFolder(const RecordText& record);
    void AddError(const char* key, const std::string& path, const Removal& removal);
    void Pause() const;

    UninstallModel& model_;
    JobPorts ports_;
    std::chrono::milliseconds pause_;
    // The user's last answer for a shared file, and whether it holds for every further one.
    bool removeShared_ = false;
    bool forAll_ = false;
    InstallationTree tree_;
    std::atomic<bool> finished_{false};
};

}  // namespace kavrik::uninstall
