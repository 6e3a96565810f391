/*
 * Carries out the removal on the job's thread. Run loads the record, and Remove walks its sections
 * in a fixed order through an InstallationTree built from the record's folders. Each outcome
 * reaches the view as Advance and SectionDone calls, followed by a single RemovalDone. A failed
 * removal becomes an error line in the model and the run goes on; only an exception stops it
 * early, and that is listed too. The shared-file answers are kept in removeShared_ and forAll_, so
 * one answer can serve both shared sections.
 */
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

// The folder setup wrote the record into: the folder of the record's own path, which setup
// enters first and so is the last application file. Empty when the record does not list it.
std::string InstallationFolder(const RecordText& record) {
    const auto files = record.Lines("APPFILES");
    if (files.empty()) return {};
    const auto split = setupsupport::SplitPath(files.back());
    // The last APPFILES line counts only when its name is kRecordFileName and its folder is
    // absolute; a relative line or any other name yields an empty string.
    if (split.name != kRecordFileName || split.folder.empty() || split.folder.front() != '/') return {};
    return split.folder;
}

// The installation's own folders, below which nothing is followed.
InstallationTree TreeOf(const RecordText& record, const std::string& appFolder) {
    // Every listed folder becomes a root as well, so removals below any of them open each folder
    // without following links.
    std::vector<std::string> roots{appFolder, InstallationFolder(record)};
    for (const char* section : {"APPFOLDERS", "APPDIR"}) {
        for (const auto line : record.Lines(section)) roots.emplace_back(line);
    }
    return InstallationTree(std::move(roots));
}

}  // namespace

int UninstallJob::TotalSteps(const RecordText& record) {
    std::size_t total = 0;
    // Each line of the six sections is one progress unit; the installation folder's own removal
    // adds none, and RemoveInstallationFolder never calls Advance.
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
    // This is reached after a normal end and after any caught exception alike, so the view hears
    // RemovalDone before finished_ turns true.
    ports_.view.RemovalDone();
    finished_ = true;
}

void UninstallJob::AddError(const char* key, const std::string& path, const Removal& removal) {
    model_.AddError(key, path, removal.reason);
}

void UninstallJob::Remove(const RecordText& record) {
    tree_ = TreeOf(record, model_.appFolder());
    ports_.view.SetRange(TotalSteps(model_.record()));
    // Unregistration runs before any file is touched; if it fails, the job shows a message and
    // then goes on with the removal.
    if (!ports_.unregistration.RunAndWait()) ports_.view.ShowMessage(kCannotUnregister, kErrorCaption);

    RemoveSharedFiles(record, "SHAREDFILES");
    Pause();
    ports_.view.SectionDone(kSharedFilesDone);
    RemoveSharedFiles(record, "STDFILES");
    Pause();
    ports_.view.SectionDone(kSystemFilesDone);

    for (const auto line : record.Lines("APPFILES")) {
        const std::string path(line);
        // A missing file counts as done, so only a Failed result becomes an error; Advance is
        // called for every line whatever the outcome.
        const Removal removal = tree_.DeleteApplicationFile(path);
        if (!removal.done()) AddError(text_key::kFileNotDeleted, path, removal);
        ports_.view.Advance();
    }
    Pause();
    ports_.view.SectionDone(kApplicationFilesDone);

    RemoveFolders(record, "APPFOLDERS");
    Pause();
    ports_.view.SectionDone(kProgramFoldersDone);
    RemoveApplicationFolders(record);
    RemoveInstallationFolder(record);
    Pause();
    ports_.view.SectionDone(kApplicationFoldersDone);

    for (const auto line : record.Lines("REGENTRY")) {
        // Failures here are not reported, so this loop adds no errors; unlike the other loops, it
        // pauses after each key.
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
        // A count of -1 means the file has no count or the counts cannot be opened, so the file is
        // deleted outright; a positive count leaves it in place.
        if (count < 0) {
            const Removal removal = tree_.DeleteOrSchedule(path);
            if (!removal.done()) AddError(text_key::kFileNotDeleted, path, removal);
        } else if (count == 0 && setupsupport::FileExists(path)) {
            // Once forAll_ is set, the stored removeShared_ decides every later file in both
            // sections; e.g. Yes then No to All removes the first file and keeps all the rest.
            if (!forAll_) {
                const int answer = ports_.view.AskSharedFile(path);
                removeShared_ = answer == kAnswerYes || answer == kAnswerYesToAll;
                forAll_ = answer == kAnswerYesToAll || answer == kAnswerNoToAll;
            }
            if (removeShared_) {
                const Removal removal = tree_.DeleteOrSchedule(path);
                if (!removal.done()) AddError(text_key::kFileNotDeleted, path, removal);
                // The shared entry is cleared after the attempt, whether or not the deletion
                // succeeded.
                setupsupport::SharedDllForget(ports_.registry, path);
            }
        }
        ports_.view.Advance();
    }
}

void UninstallJob::RemoveFolders(const RecordText& record, const char* section) {
    for (const auto line : record.Lines(section)) {
        const std::string path(line);
        const Removal removal = tree_.RemoveFolder(path);
        if (!removal.done()) AddError(text_key::kFolderNotRemoved, path, removal);
        ports_.view.Advance();
    }
}

// An application folder inside the installation folder is the product's: what the program
// wrote into it (its settings, its logs) goes with it. One elsewhere goes only when empty.
void UninstallJob::RemoveApplicationFolders(const RecordText& record) {
    const std::string installation = InstallationFolder(record);
    for (const auto line : record.Lines("APPDIR")) {
        const std::string path(line);
        std::string_view trimmed = path;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
        // After trailing slashes are trimmed, a folder is inside when it lies strictly below the
        // installation folder with no "/.." past that point; with /opt/app, /opt/app/logs/ is
        // inside, while /opt/app, /opt/appx and /opt/app/../etc are not.
        const bool inside = !installation.empty() && trimmed.size() > installation.size() + 1 &&
                            trimmed.starts_with(installation + "/") && trimmed[installation.size() + 1] != '/' &&
                            trimmed.find("/..", installation.size()) == std::string_view::npos;
        const Removal removal = inside ? tree_.RemoveFolderTree(path) : tree_.RemoveFolder(path);
        if (!removal.done()) AddError(text_key::kFolderNotRemoved, path, removal);
        ports_.view.Advance();
    }
}

void UninstallJob::RemoveInstallationFolder(const RecordText& record) {
    const std::string folder = InstallationFolder(record);
    if (folder.empty()) return;
    // A folder already listed, with or without a trailing slash, was handled above and is skipped
    // so that it is not tried or reported twice.
    for (const char* section : {"APPFOLDERS", "APPDIR"}) {
        for (const auto line : record.Lines(section)) {
            if (line == folder || line == folder + "/") return;  // removed or listed already
        }
    }
    // A folder that is not empty fails here and is listed, so a run that leaves it behind ends
    // with errors.
    const Removal removal = tree_.RemoveFolder(folder);
    if (!removal.done()) AddError(text_key::kFolderNotRemoved, folder, removal);
}

}  // namespace kavrik::uninstall
