#include "setup/install_job.h"

#include <thread>

#include "setup/error_list.h"
#include "setup/file_handler.h"
#include "setup/file_type_handler.h"
#include "setup/folder_handler.h"
#include "setup/registry_handler.h"
#include "setup/shortcut_handler.h"
#include "setupsupport/file_exception.h"

namespace kavrik::setup {

namespace {

constexpr const char* kCountedSections[] = {
    "APPLICATION_FOLDERS", "SHARED_FOLDERS",   "SYSTEM_FOLDERS", "APPLICATION_FILES", "SHARED_FILES",
    "SYSTEM_FILES",        "REGISTRY_ENTRIES", "FILE_TYPES",     "SHORTCUTS",
};

// Ends the job at a record boundary when a stop was asked for.
struct StopRequested {};

}  // namespace

InstallJob::InstallJob(SetupDescription& description, JobServices services, JobOptions options, std::function<void()> onDone)
    : description_(description), services_(services), options_(std::move(options)), onDone_(std::move(onDone)) {}

void InstallJob::RunSection(const char* section, RecordHandler& handler, bool imitation) {
    const std::size_t count = description_.setupIni.CountRecords(section);
    for (std::size_t i = 0; i < count; ++i) {
        if (stopRequested_) throw StopRequested{};
        if (!imitation) {
            const auto record = description_.setupIni.GetRecord(section, i);
            if (record) handler.Apply(ExpandVariables(*record, description_.variables));
        }
        std::this_thread::sleep_for(options_.recordDelay);
        services_.progress.Step();
    }
}

void InstallJob::Body() {
    Progress& progress = services_.progress;
    const VariableTable& variables = description_.variables;
    std::uint32_t total = 0;
    for (const char* section : kCountedSections) {
        total += static_cast<std::uint32_t>(description_.setupIni.CountRecords(section));
    }
    progress.SetRange(total);
    progress.SetStatus("");

    const bool imitation = variables.GetBool("Imitation");
    InstallRecord& record = description_.CreateRecord(!imitation);
    ErrorList errors(variables.Get("AppDir", true));
    try {
        const auto openPackage = [&] {
            try {
                return std::make_unique<FileHandler>(options_.packagePath, record, services_.registry, services_.libraries,
                                                     progress);
            } catch (const setupsupport::FileException&) {
                packageUnreadable_ = true;
                throw;
            }
        };
        const std::unique_ptr<FileHandler> filesOwner = openPackage();
        FileHandler& files = *filesOwner;
        FolderHandler folders(record);
        record.SetCategory(InstallCategory::Application);
        RunSection("APPLICATION_FOLDERS", folders, imitation);
        RunSection("APPLICATION_FILES", files, imitation);
        record.SetCategory(InstallCategory::Shared);
        RunSection("SHARED_FOLDERS", folders, imitation);
        RunSection("SHARED_FILES", files, imitation);
        record.SetCategory(InstallCategory::System);
        RunSection("SYSTEM_FOLDERS", folders, imitation);
        RunSection("SYSTEM_FILES", files, imitation);
        rebootNeeded_ = files.restartNeeded();

        progress.SetStatus("Create registry keys");
        RegistryHandler registry(services_.registry, record, errors);
        registry.SetMode(KeyRecording::CreatedKeysOnly);
        RunSection("REGISTRY_ENTRIES", registry, imitation);
        {
            FileTypeHandler fileTypes(services_.registry, record);
            RunSection("FILE_TYPES", fileTypes, imitation);
        }
        {
            ShortcutHandler shortcuts(variables, record, errors, progress);
            RunSection("SHORTCUTS", shortcuts, imitation);
        }
        if (!imitation) {
            registry.SetMode(KeyRecording::EveryKey);
            if (variables.GetBool("EnableUninstaller")) {
                for (const char* uninstallRecord : kUninstallRecords) {
                    registry.Apply(ExpandVariables(uninstallRecord, variables));
                }
            }
            registry.WriteProductRecord(variables);
            registry.SetMode(KeyRecording::CreatedKeysOnly);
        }
        progress.SetStatus("");
    } catch (...) {
        // The job ends where it stands; what it made stays recorded. error.log is still written.
        errors.WriteIfAny(record);
        throw;
    }
    errors.WriteIfAny(record);
}

void InstallJob::Execute() {
    try {
        Body();
    } catch (const StopRequested&) {
        stopped_ = true;
    } catch (...) {
        // Nothing is shown: the job simply ends.
    }
    if (onDone_) onDone_();
}

}  // namespace kavrik::setup
