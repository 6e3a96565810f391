// uninstall: removes the installation whose record "setup.log" lies beside the program.
// The number of arguments chooses the process mode (see process_modes.h). Without a display,
// KAVRIK_UNINSTALL_ANSWER=yes runs the removal without questions.
#include <strings.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/message_boxes.h"
#include "platform/dialog/qt_message_boxes.h"
#include "platform/io/display_check.h"
#include "platform/library_call.h"
#include "platform/registry_location.h"
#include "platform/sqlite_registry.h"
#include "setupsupport/failure_report.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"
#include "setupsupport/win_exception.h"
#include "uninstall/command_codes.h"
#include "uninstall/process_modes.h"
#include "uninstall/process_wait.h"
#include "uninstall/removal_steps.h"
#include "uninstall/unattended.h"
#include "uninstall/window/hidden_main_window.h"
#include "uninstall/window/pictures.h"

namespace {

using namespace kavrik;
using namespace kavrik::uninstall;

constexpr const char* kCannotStartWorker = "Cannot create child process";
constexpr const char* kCannotOpenRecord = "Can't open log file";
constexpr const char* kRegistryStore = "Can't open the registry store";
constexpr const char* kErrorCaption = "Error";

platform::DisplayCheck CheckDisplay(const platform::Environment& env) {
    return platform::CheckDisplay([&env](const std::string& name) { return env.Get(name); });
}

// A display that is named but cannot be used ends a worker that needs its windows.
constexpr int kNoWindowStatus = 2;

bool Unattended(const platform::Environment& env) { return strcasecmp(env.Get(kAnswerVariable).c_str(), "yes") == 0; }

std::string OwnPath() {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

int RunLauncher(int argc, char** argv, const platform::Environment& env) {
    const std::string own = OwnPath();
    if (!own.empty() && LaunchWorker(own, TemporaryFolder(env))) return -1;
    if (const auto display = CheckDisplay(env); display.outcome == platform::DisplayCheck::Outcome::Usable && !Unattended(env)) {
        platform::UseDisplayPlatform(display);
        QApplication app(argc, argv);
        platform::QtMessageBoxes().Show(nullptr, kErrorCaption, kCannotStartWorker, platform::MessageIcon::None);
    } else {
        platform::ConsoleMessageBoxes().Show(nullptr, kErrorCaption, kCannotStartWorker, platform::MessageIcon::None);
    }
    return -1;
}

// The worker deletes the copy it runs from; a command line naming any other file is not
// allowed to take that file with it.
void DeleteTemporaryCopy(const std::string& copyPath) {
    if (setupsupport::SplitPath(copyPath).name.starts_with("Del")) ScheduleDelete(copyPath);
}

// Qt ends the process on a fatal error (a platform plugin that fails to start, say) without
// returning to us; the temporary copy goes first. Qt's message handler takes no context, so
// the path waits here.
std::string fatalCopyPath;
QtMessageHandler previousHandler = nullptr;

void DeleteCopyOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && !fatalCopyPath.empty()) DeleteTemporaryCopy(fatalCopyPath);
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

std::unique_ptr<platform::Registry> OpenRegistry(const platform::Environment& env) {
    try {
        return platform::SqliteRegistry::Open(platform::RegistryStorePath(env));
    } catch (const platform::RegistryOpenError&) {
        throw setupsupport::WinException(kRegistryStore);
    }
}

// Reads the record; a record that cannot be opened is reported here and ends the worker.
std::unique_ptr<UninstallModel> OpenModel(const std::string& appFolder, platform::MessageBoxes& boxes) {
    try {
        return std::make_unique<UninstallModel>(appFolder);
    } catch (const setupsupport::FileException&) {
        boxes.Show(nullptr, kErrorCaption, kCannotOpenRecord, platform::MessageIcon::None);
        throw;
    }
}

// The removal, with windows or without; `boxes` matches the choice.
int Work(const WorkerArguments& arguments, const platform::Environment& env, bool unattended, platform::MessageBoxes& boxes) {
    UnregistrationProcess unregistration(arguments.copyPath, arguments.appFolder);
    auto model = OpenModel(arguments.appFolder, boxes);
    auto registry = OpenRegistry(env);
    if (unattended) return RunUnattended(*model, *registry, unregistration, stdout, stderr);
    window::HiddenMainWindow window(*model, {*registry, unregistration, boxes});
    window.PostCommand(kConfirmRemoval);
    return QApplication::exec();
}

int RunWorker(int& argc, char** argv, const std::vector<std::string>& args, const platform::Environment& env) {
    const auto arguments = ParseWorkerArguments(args);
    if (!arguments) {
        std::fprintf(stderr, "Unknown\n");
        return -1;
    }
    // Held until the process ends: another launcher's clean-up of stale copies passes it over.
    [[maybe_unused]] const int copyLock = HoldWorkerCopy(arguments->copyPath);
    // The launcher must be gone before its file, the installed uninstaller, can be deleted.
    WaitForProcessEnd(arguments->launcher);
    const std::string copyFolder = setupsupport::SplitPath(arguments->copyPath).folder;
    if (!copyFolder.empty() && chdir(copyFolder.c_str()) != 0) {
        // The current folder only matters to relative paths, which the record does not hold.
    }

    const bool unattended = Unattended(env);
    platform::DisplayCheck display;
    if (!unattended) {
        display = CheckDisplay(env);
        if (display.outcome != platform::DisplayCheck::Outcome::Usable) {
            const bool none = display.outcome == platform::DisplayCheck::Outcome::None;
            if (none) {
                std::fprintf(stderr, "%s\n", kNoDisplay);
            } else {
                std::fprintf(stderr, "uninstall: %s; the removal needs a window (or %s=yes)\n", display.problem.c_str(),
                             kAnswerVariable);
            }
            DeleteTemporaryCopy(arguments->copyPath);
            return none ? -1 : kNoWindowStatus;
        }
        platform::UseDisplayPlatform(display);
    }
    fatalCopyPath = arguments->copyPath;
    previousHandler = qInstallMessageHandler(DeleteCopyOnFatal);
    // The application outlives everything that may show a box, the reports below included.
    std::optional<QApplication> app;
    std::unique_ptr<platform::MessageBoxes> boxes;
    if (unattended) {
        boxes = std::make_unique<platform::ConsoleMessageBoxes>();
    } else {
        app.emplace(argc, argv);
        display.connection.reset();  // the toolkit has its own now
        QApplication::setWindowIcon(window::ProgramIcon());
        boxes = std::make_unique<platform::QtMessageBoxes>();
    }
    int code = -1;
    try {
        code = Work(*arguments, env, unattended, *boxes);
    } catch (...) {
        const setupsupport::FailureReport report = setupsupport::ReportCurrentException();
        switch (report.kind) {
            case setupsupport::FailureReport::Kind::File:
                break;  // already reported where it was read
            // A box may need the memory there is not.
            case setupsupport::FailureReport::Kind::OutOfMemory: std::fprintf(stderr, "%s\n", report.text.c_str()); break;
            default: boxes->Show(nullptr, report.caption, report.text, platform::MessageIcon::Warning); break;
        }
    }
    DeleteTemporaryCopy(arguments->copyPath);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const auto env = platform::Environment::FromProcess();
    switch (ModeForArgumentCount(argc)) {
        case ProcessMode::Launcher: return RunLauncher(argc, argv, env);
        case ProcessMode::Unregistration: {
            platform::ChildProcessLibraryCaller libraries;
            return RunUnregistration(args[1], libraries);
        }
        case ProcessMode::Worker: return RunWorker(argc, argv, args, env);
    }
    return -1;
}
