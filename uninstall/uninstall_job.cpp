#include "uninstall/uninstall_job.h"

#include <new>
#include <thread>

#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"
#include "setupsupport/shared_dll.h"
#include "setupsupport/win_exception.h"
#include "uninstall/command_codes.h"
#include "uninstall/removal_steps.h"

namespace kavrik::uninstall {

namespace {

constexpr const char* kCountedSections[] = {"SHAREDFILES", "STDFILES", "APPFILES", "APPFOLDERS", "APPDIR", "REGENTRY"};
constexpr const char* kCannotUnregister = "Cannot unregister DLL";
constexpr const char* kErrorCaption = "Error";

}  // namespace

int UninstallJob::TotalSteps(const RecordText& record) {
    std::size_t total = 0;
    for (const char* section : kCountedSections) total += record.Count(section);
    return static_cast<int>(total);
}

void UninstallJob::Pause() const {
    if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
}

void UninstallJob::Run() {
    // The view must always hear the end, or its box could never be closed: a job stopped by an
    // exception lists why among the errors and ends like any other.
    try {
        Remove(RecordText::Load(model_.recordPath()));
    } catch (const setupsupport::FileException& e) {
        model_.AddErrorLine(e.ReportText());
    } catch (const setupsupport::WinException& e) {
        model_.AddErrorLine(e.ReportText());
    } catch (const std::bad_alloc&) {
        model_.AddErrorLine(setupsupport::win_message::kOutOfMemory);
    } catch (...) {
        model_.AddErrorLine("Unknown");
    }
    ports_.view.RemovalDone();
    finished_ = true;
}

void UninstallJob::Remove(const RecordText& record) {
    ports_.view.SetRange(TotalSteps(model_.record()));
    if (!ports_.unregistration.RunAndWait()) ports_.view.ShowMessage(kCannotUnregister, kErrorCaption);

    RemoveSharedFiles(record, "SHAREDFILES");
    Pause();
    ports_.view.SectionDone(kSharedFilesDone);
    RemoveSharedFiles(record, "STDFILES");
    Pause();
    ports_.view.SectionDone(kSystemFilesDone);

    for (const auto line : record.Lines("APPFILES")) {
        const std::string path(line);
        if (DeleteApplicationFile(path) == FileRemoval::Failed) model_.AddError(text_key::kFileNotDeleted, path);
        ports_.view.Advance();
    }
    Pause();
    ports_.view.SectionDone(kApplicationFilesDone);

    RemoveFolders(record, "APPFOLDERS");
    Pause();
    ports_.view.SectionDone(kProgramFoldersDone);
    RemoveFolders(record, "APPDIR");
    Pause();
    ports_.view.SectionDone(kApplicationFoldersDone);

    for (const auto line : record.Lines("REGENTRY")) {
        RemoveRegistryKey(ports_.registry, line);
        Pause();
        ports_.view.Advance();
    }
    Pause();
    ports_.view.SectionDone(kRegistryKeysDone);
}

void UninstallJob::RemoveSharedFiles(const RecordText& record, const char* section) {
    for (const auto line : record.Lines(section)) {
        const std::string path(line);
        const std::int64_t count = DecrementSharedCount(ports_.registry, path);
        if (count < 0) {
            if (!DeleteOrSchedule(path)) model_.AddError(text_key::kFileNotDeleted, path);
        } else if (count == 0 && setupsupport::FileExists(path)) {
            if (!forAll_) {
                const int answer = ports_.view.AskSharedFile(path);
                removeShared_ = answer == kAnswerYes || answer == kAnswerYesToAll;
                forAll_ = answer == kAnswerYesToAll || answer == kAnswerNoToAll;
            }
            if (removeShared_) {
                if (!DeleteOrSchedule(path)) model_.AddError(text_key::kFileNotDeleted, path);
                setupsupport::SharedDllForget(ports_.registry, path);
            }
        }
        ports_.view.Advance();
    }
}

void UninstallJob::RemoveFolders(const RecordText& record, const char* section) {
    for (const auto line : record.Lines(section)) {
        const std::string path(line);
        if (!RemoveFolder(path)) model_.AddError(text_key::kFolderNotRemoved, path);
        ports_.view.Advance();
    }
}

}  // namespace kavrik::uninstall
