// setup without a display: the run of a silent installation (SetupType=1). The description is
// built from the program's folder and the package looked for in the current folder; then the
// wizard's command sequence runs from SetupStart as it would with a display, with the pages of
// HeadlessWindow: the first page (the copying page in a silent installation) runs the copying
// job to its end, PageNext leads to what follows the Finish page and SetupEnd ends the sequence.
// The installation record is written last.
//
// Errors are reported on `errors` as the message boxes would show them and give the exit code
// -1: "<message>, Error <code>" (also "Out of memory, Error <code>" for a failed allocation),
// "<code text>: \"<file>\"", or "Unknown".
//
// SIGINT, SIGTERM or SIGHUP during the copying job stop it at the next record boundary; setup
// waits for it, writes the record of what was made, says so and ends with -1. A failed
// installation lists its problems, then "Installation failed; what was installed is recorded
// in: \"<setup.log>\"", and ends with -1. A description without a product name or an absolute
// installation folder is refused before anything is made (CheckDescription). A package that
// exists but cannot be read as a zip is reported as the missing one, with no record written.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/environment.h"
#include "platform/registry.h"
#include "setup/setup_description.h"

namespace kavrik::setup {

struct HeadlessRun {
    std::string setupDir;       // folder of Setup.ini and the language file
    platform::Environment env;  // HOME, XDG folders, SETUP_REGISTRY
    std::FILE* progress = stdout;
    std::FILE* errors = stderr;
    // A display was named but cannot be used: an installation that needs the wizard says so
    // in one line (this text) and ends with 2 instead of taking the pages' defaults.
    std::string displayProblem;
};

// The command line's first argument "-i" (any case) makes the run a trial that changes nothing.
int RunHeadless(const HeadlessRun& run, std::span<const std::string> arguments);

// How every installation begins, with or without the wizard: the description built from the
// program's folder, and the package looked for in the current folder (FileException when it
// is missing).
SetupDescription DescribeInstallation(const SetupHost& host);

// The registry store the installation writes to. A trial ("-i" as the first argument, or
// Imitation=Y) reaches no store at all, so it cannot even create one: it gets one in memory.
std::unique_ptr<platform::Registry> OpenInstallationRegistry(SetupDescription& description, const HeadlessRun& run,
                                                             std::span<const std::string> arguments);

}  // namespace kavrik::setup
