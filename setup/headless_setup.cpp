#include "setup/headless_setup.h"

#include <pthread.h>
#include <signal.h>
#include <strings.h>

#include <atomic>
#include <new>

#include "platform/library_call.h"
#include "platform/registry_location.h"
#include "platform/sqlite_registry.h"
#include "setup/console_progress.h"
#include "setup/install_job.h"
#include "setup/package_archive.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"
#include "setupsupport/win_exception.h"

namespace kavrik::setup {

namespace {

using setupsupport::FileException;
using setupsupport::WinException;

constexpr const char* kRegistryStore = "Can't open the registry store";
constexpr const char* kStopped = "Installation stopped; what was installed is recorded in";

int Install(const HeadlessRun& run, std::span<const std::string> arguments) {
  bool stopped = false;
  bool packageUnreadable = false;
  SetupHost host{run.setupDir, platform::ResolveSpecialFolders(run.env), setupsupport::OsVersion()};
  SetupDescription description = SetupDescription::Build(host);
  if (!setupsupport::FileExists(PackageArchive::kFileName)) {
    throw FileException(PackageArchive::kFileName, FileException::kFileNotFound);
  }
  if (!arguments.empty() && strcasecmp(arguments[0].c_str(), "-i") == 0) description.variables.Set("Imitation", "Y");
  const bool imitation = description.variables.GetBool("Imitation");

  // A trial run reaches no store at all, so it cannot even create one.
  std::unique_ptr<platform::Registry> registry;
  try {
    registry = imitation ? platform::SqliteRegistry::OpenInMemory()
                         : platform::SqliteRegistry::Open(platform::RegistryStorePath(run.env));
  } catch (const platform::RegistryOpenError&) {
    throw WinException(kRegistryStore);
  }
  ConsoleProgress progress(run.progress);
  platform::ChildProcessLibraryCaller libraries;

  // Interrupting setup asks the job to stop at the next record boundary and waits for it, so
  // the record of what was made is still written. The worker inherits the blocked signals.
  sigset_t stopSignals, previous;
  sigemptyset(&stopSignals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, signal);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  std::atomic<bool> finished{false};
  {
    InstallJob job(description, {*registry, libraries, progress}, {}, [&] { finished = true; });
    job.Start();
    const timespec tick{0, 100'000'000};
    while (!finished) {
      if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) job.RequestStop();
    }
    job.Wait();
    stopped = job.stopped();
    packageUnreadable = job.packageUnreadable();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Nothing was made, and there is no installation folder to hold a record.
  if (packageUnreadable) throw FileException(PackageArchive::kFileName, FileException::kFileNotFound);

  description.WriteRecord();
  if (stopped) {
    std::fprintf(run.errors, "%s: \"%s\"\n", kStopped, description.record->path().c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int RunHeadless(const HeadlessRun& run, std::span<const std::string> arguments) {
  try {
    return Install(run, arguments);
  } catch (const WinException& e) {
    std::fprintf(run.errors, "%s\n", e.ReportText().c_str());
  } catch (const FileException& e) {
    std::fprintf(run.errors, "%s\n", e.ReportText().c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(run.errors, "%s\n", WinException(setupsupport::win_message::kOutOfMemory).ReportText().c_str());
  } catch (...) {
    std::fprintf(run.errors, "Unknown\n");
  }
  return -1;
}

}  // namespace kavrik::setup
