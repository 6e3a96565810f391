// The kavrik command line.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "modem/receiver_settings.h"
#include "protocol/display_options.h"
#include "protocol/wall_clock.h"

namespace kavrik::program {

struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool listDevices = false;
    bool headless = true;        // the only way to run until the main window exists
    std::string device;          // --device: name part or index; empty = default input
    std::string input;           // --input: a recording, "-" for raw audio on standard input
    int rawRate = 7200;          // --rate: sample rate of raw standard input
    int channel = 1;             // --channel: channel of a multi-channel recording, from 1
    modem::ReceiverSettings receiver;  // --receiver exact|enhanced
    std::string show;            // --show: option names, comma separated
    bool logToDisk = false;      // --log-to-disk
    bool airmasterLogs = false;  // --airmaster-logs
    bool status = false;         // --status: status line changes on standard error
    bool crlf = false;           // --crlf: keep the decoder's CR LF line ends on standard output
    std::filesystem::path workdir = ".";
    // --fixed-clock: the wall clock pinned (local time, used for UTC too), for reproducible text.
    std::optional<protocol::CalendarTime> fixedClock;
};

struct ParseResult {
    std::optional<ProgramOptions> options;
    std::string error;  // one line, when options is empty
};

ParseResult ParseCommandLine(std::span<const std::string> args);

// Sets the display options named in `show` ("PREAM", "SPDU", "MPDU", "LPDU", "BDU", "HFNPDU",
// "HEX", "VERB" or "all", any case, comma separated). Returns the first unknown name, or empty.
std::string ApplyShow(const std::string& show, protocol::DisplayOptions& options);

std::string HelpText();

}  // namespace kavrik::program
