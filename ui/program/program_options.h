// The kavrik command line.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "modem/receiver_settings.h"
#include "protocol/display_options.h"
#include "protocol/wall_clock.h"

namespace kavrik::program {

struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool listDevices = false;
    bool headless = false;             // --headless: no window even with a display
    bool fast = false;                 // --fast: a recording in the window decodes as fast as possible
    bool paced = false;                // a recording plays at its own speed (the window without --fast)
    std::string device;                // --device: name part or index; empty = default input
    std::string input;                 // --input: a recording, "-" for raw audio on standard input
    int rawRate = 7200;                // --rate: sample rate of raw standard input
    int channel = 1;                   // --channel: channel of a multi-channel recording, from 1
    modem::ReceiverSettings receiver;  // --receiver exact|enhanced
    std::string show;                  // --show: option names, comma separated
    bool logToDisk = false;            // --log-to-disk
    bool airmasterLogs = false;        // --airmaster-logs
    bool status = false;               // --status: status line changes on standard error
    bool crlf = false;                 // --crlf: keep the decoder's CR LF line ends on standard output
    std::filesystem::path workdir = ".";
    bool workdirGiven = false;  // --workdir was given: used even without configs/ in it
    // Where the program keeps its files once the work folder is chosen (WithUsableWorkFolder):
    // the folder of kavrik.txt, kavrik.dat and kavrik.ini, and the folder holding logfiles/.
    // Empty: WORKDIR/configs and WORKDIR.
    std::filesystem::path configFolder;
    std::filesystem::path logFolder;
    // --fixed-clock: the wall clock pinned (local time, used for UTC too), for reproducible text.
    std::optional<protocol::CalendarTime> fixedClock;
    std::vector<std::string> outputs;  // --output json:...: JSON lines destinations, checked
    std::int64_t frequencyKhz = 0;     // --frequency: the receiver's dial frequency
    std::string stationId;             // --station-id: the station's name in the JSON lines
    bool outputMpdus = false;          // --output-mpdus: MPDU headers get JSON lines of their own

    // Wideband I/Q input: a file (--iq-file) or an SDR (--soapysdr) cut into the channels given
    // as positional arguments, each decoded on its own.
    std::string iqFile;                                        // --iq-file: a file, "-" for standard input
    std::string sampleFormat;                                  // --sample-format: cu8, cs16, cf32, wav; empty: by extension
    double iqRate = 0.0;                                       // --sample-rate: complex samples per second
    std::optional<double> centerHz;                            // --centerfreq; default: the middle of the channels
    std::string soapy;                                         // --soapysdr: the device string
    std::optional<double> gainDb;                              // --gain
    std::vector<std::pair<std::string, double>> gainElements;  // --gain-elements
    double freqCorrectionPpm = 0.0;                            // --freq-correction
    double freqOffsetKhz = 0.0;                                // --freq-offset
    std::string antenna;                                       // --antenna
    std::vector<std::pair<std::string, std::string>> deviceSettings;  // --device-settings
    std::vector<double> channelsHz;                                   // the positional arguments, in Hz
    int threads = 0;                                                  // --threads: decoding threads; 0: one per core

    bool Wideband() const { return !iqFile.empty() || !soapy.empty(); }
};

struct ParseResult {
    std::optional<ProgramOptions> options;
    std::string error;  // one line, when options is empty
};

ParseResult ParseCommandLine(std::span<const std::string> args);

// The folder of the configuration files and the folder holding logfiles/ of these options.
std::filesystem::path ConfigFolderOf(const ProgramOptions& options);
std::filesystem::path LogFolderOf(const ProgramOptions& options);

// Sets the display options named in `show` ("PREAM", "SPDU", "MPDU", "LPDU", "BDU", "HFNPDU",
// "HEX", "VERB" or "all", any case, comma separated). Returns the first unknown name, or empty.
std::string ApplyShow(const std::string& show, protocol::DisplayOptions& options);

std::string HelpText();

}  // namespace kavrik::program
