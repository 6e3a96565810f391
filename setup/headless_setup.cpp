#include "setup/headless_setup.h"

#include <strings.h>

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

int Install(const HeadlessRun& run, std::span<const std::string> arguments) {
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
  InstallJob job(description, {*registry, libraries, progress}, {});
  job.Start();
  job.Wait();
  description.WriteRecord();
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
  } catch (...) {
    std::fprintf(run.errors, "Unknown\n");
  }
  return -1;
}

}  // namespace kavrik::setup
