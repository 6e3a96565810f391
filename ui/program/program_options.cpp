/*
 * Turns the command line into ProgramOptions: each option's value is checked where it is read, and
 * the rules between options are checked once all arguments are read. It also derives the
 * configuration and log folders from the options and holds the usage text. Any error ends parsing
 * at once and comes back as one line, with no options.
 */
#include "program_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "json_outputs.h"
#include "platform/iq/iq_format.h"
#include "platform/iq/iq_options.h"

namespace kavrik::program {

namespace {

// Accepts only a whole decimal number within [low, high]. With 1000..1000000, "7200" gives 7200,
// while "999", "7200x", " 7200" and "+7200" give nothing. A value too large for int makes
// from_chars report an error, which is also rejected.
std::optional<int> ParseInt(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which it does not accept.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

// Splits `show` at commas and upper-cases each piece, so any case matches. Empty pieces, as in
// "HEX,,VERB" or a trailing comma, are skipped. "ALL" sets every flag listed in
// kDisplayOptionNames. The first unknown piece is returned as written, in its own case, and flags
// set before it stay set in `o`.
std::string ApplyShow(const std::string& show, protocol::DisplayOptions& o) {
    std::stringstream names(show);
    for (std::string name; std::getline(names, name, ',');) {
        const std::string n = Upper(name);
        if (n.empty()) continue;
        if (n == "ALL") {
            for (const protocol::DisplayOptionName& option : protocol::kDisplayOptionNames) o.*option.flag = true;
        } else if (!protocol::SetDisplayOption(n, o)) {
            return name;
        }
    }
    return {};
}

// Walks the arguments once, left to right. A repeated option overwrites the earlier value, except
// --show, --output and the channel frequencies, which accumulate. The cross-option checks after
// the loop make the order of options irrelevant to them.
ParseResult ParseCommandLine(std::span<const std::string> args) {
    ProgramOptions o;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the value, whatever it looks like, and moves `i` past it so
        // the loop does not read it as an option. It returns false when the option is the last
        // argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--list-devices") {
            o.listDevices = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fast") {
            o.fast = true;
        } else if (arg == "--log-to-disk") {
            o.logToDisk = true;
        } else if (arg == "--airmaster-logs") {
            o.airmasterLogs = true;
        } else if (arg == "--status") {
            o.status = true;
        } else if (arg == "--crlf") {
            o.crlf = true;
        } else if (arg == "--device") {
            if (!value(o.device)) return fail("--device needs a device name or number");
        } else if (arg == "--input") {
            if (!value(o.input) || o.input.empty()) return fail("--input needs a file name, or - for standard input");
        } else if (arg == "--rate") {
            if (!value(v)) return fail("--rate needs a sample rate");
            // The rate must be a whole number from 1000 to 1000000 samples per second.
            const auto rate = ParseInt(v, 1000, 1000000);
            if (!rate) return fail("--rate: not a sample rate between 1000 and 1000000: " + v);
            o.rawRate = *rate;
        } else if (arg == "--receiver") {
            if (!value(v)) return fail("--receiver needs exact or enhanced");
            const auto kind = modem::ParseReceiverKind(v);
            if (!kind) return fail("--receiver: not exact or enhanced: " + v);
            o.receiver.kind = *kind;
        } else if (arg == "--channel") {
            if (!value(v)) return fail("--channel needs a channel number");
            // Channels count from 1 and go up to 1024.
            const auto channel = ParseInt(v, 1, 1024);
            if (!channel) return fail("--channel: not a channel number: " + v);
            o.channel = *channel;
        } else if (arg == "--show") {
            if (!value(v)) return fail("--show needs option names");
            // The names are tried on a throwaway DisplayOptions only to find an unknown one. What
            // is kept is the text, in o.show.
            protocol::DisplayOptions probe;
            if (const std::string bad = ApplyShow(v, probe); !bad.empty())
                return fail("--show: unknown option " + bad + " (PREAM, SPDU, MPDU, LPDU, BDU, HFNPDU, HEX, VERB or all)");
            // Repeated --show options join with commas: "--show HEX --show VERB" leaves
            // "HEX,VERB".
            o.show += (o.show.empty() ? "" : ",") + v;
        } else if (arg == "--fixed-clock") {
            if (!value(v)) return fail("--fixed-clock needs a time, YYYY-MM-DD HH:MM:SS");
            protocol::CalendarTime t;
            char end = 0;
            // The trailing %c makes any character after the seconds raise the count to 7, so text
            // such as a trailing "x" is rejected as well as missing fields. The day is checked
            // only against 1..31, and the year not at all.
            if (std::sscanf(v.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second, &end) !=
                    6 ||
                t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
                t.minute > 59 || t.second < 0 || t.second > 59)
                return fail("--fixed-clock: not a time YYYY-MM-DD HH:MM:SS: " + v);
            o.fixedClock = t;
        } else if (arg == "--output") {
            if (!value(v)) return fail("--output needs a destination, such as json:stdout");
            std::string error;
            // The destination is only checked here; the text is stored as given, and repeated
            // --output options add destinations.
            if (!outputs::ParseOutputSpec(v, error)) return fail(error);
            o.outputs.push_back(v);
        } else if (arg == "--frequency") {
            if (!value(v)) return fail("--frequency needs the dial frequency in kHz");
            // The dial frequency may be 0 (the default) up to 30000000 kHz.
            const auto khz = ParseInt(v, 0, 30000000);
            if (!khz) return fail("--frequency: not a frequency in kHz: " + v);
            o.frequencyKhz = *khz;
        } else if (arg == "--station-id") {
            if (!value(v) || v.empty()) return fail("--station-id needs a name");
            o.stationId = v;
        } else if (arg == "--output-mpdus") {
            o.outputMpdus = true;
        } else if (arg == "--iq-file") {
            if (!value(o.iqFile) || o.iqFile.empty()) return fail("--iq-file needs a file name, or - for standard input");
        } else if (arg == "--sample-format") {
            if (!value(v)) return fail("--sample-format needs CU8, CS16, CF32 or WAV");
            const std::string lower = Lower(v);
            // "wav" is accepted beside the raw formats ParseSampleFormat knows. The value is
            // stored lower-cased, so "CS16" is kept as "cs16".
            if (lower != "wav" && !iq::ParseSampleFormat(lower)) return fail("--sample-format: not CU8, CS16, CF32 or WAV: " + v);
            o.sampleFormat = lower;
        } else if (arg == "--sample-rate") {
            if (!value(v)) return fail("--sample-rate needs the I/Q sample rate");
            std::string error;
            const auto rate = iq::ParseNumber(v, error);
            // ParseNumber's own error text is dropped for this option's message, and zero or a
            // negative rate is refused too.
            if (!rate || *rate <= 0.0) return fail("--sample-rate: not a sample rate: " + v);
            o.iqRate = *rate;
        } else if (arg == "--centerfreq") {
            if (!value(v)) return fail("--centerfreq needs a frequency in kHz");
            std::string error;
            const auto khz = iq::ParseNumber(v, error);
            if (!khz || *khz <= 0.0) return fail("--centerfreq: not a frequency in kHz: " + v);
            // Given in kHz and stored in Hz: 8936 becomes 8936000.
            o.centerHz = *khz * 1000.0;
        } else if (arg == "--soapysdr") {
            if (!value(o.soapy) || o.soapy.empty()) return fail("--soapysdr needs a device string, such as driver=airspyhf");
            std::string error;
            if (!iq::ParseKeyValues(o.soapy, error)) return fail("--soapysdr: " + error);
        } else if (arg == "--gain" || arg == "--freq-correction" || arg == "--freq-offset") {
            if (!value(v)) return fail(arg + " needs a number");
            std::string error;
            const auto number = iq::ParseNumber(v, error);
            if (!number) return fail(arg + ": " + error);
            if (arg == "--gain") o.gainDb = *number;
            if (arg == "--freq-correction") o.freqCorrectionPpm = *number;
            if (arg == "--freq-offset") o.freqOffsetKhz = *number;
        } else if (arg == "--gain-elements") {
            if (!value(v)) return fail("--gain-elements needs NAME=DB,...");
            std::string error;
            auto elements = iq::ParseGainElements(v, error);
            if (!elements) return fail("--gain-elements: " + error);
            o.gainElements = std::move(*elements);
        } else if (arg == "--antenna") {
            if (!value(o.antenna) || o.antenna.empty()) return fail("--antenna needs an antenna name");
        } else if (arg == "--device-settings") {
            if (!value(v)) return fail("--device-settings needs KEY=VAL,...");
            std::string error;
            auto settings = iq::ParseKeyValues(v, error);
            if (!settings) return fail("--device-settings: " + error);
            o.deviceSettings = std::move(*settings);
        } else if (arg == "--threads") {
            if (!value(v)) return fail("--threads needs a count");
            // The thread count must be 1 to 256; leaving it out keeps 0.
            const auto threads = ParseInt(v, 1, 256);
            if (!threads) return fail("--threads: not a count between 1 and 256: " + v);
            o.threads = *threads;
        } else if (arg == "--workdir") {
            if (!value(v) || v.empty()) return fail("--workdir needs a folder");
            o.workdir = v;
            // The flag records that the folder was named on the command line, as opposed to the
            // "." default.
            o.workdirGiven = true;
        } else if (!arg.empty() && (arg[0] != '-' || arg.size() == 1)) {
            std::string error;
            auto channels = iq::ParseChannelList(arg, error);
            if (!channels) return fail("not a channel frequency in kHz: " + arg + " (" + error + ")");
            o.channelsHz.insert(o.channelsHz.end(), channels->begin(), channels->end());
        } else if (std::isdigit(static_cast<unsigned char>(arg.size() > 1 ? arg[1] : 'x'))) {
            return fail("not a channel frequency in kHz: " + arg);
        } else {
            return fail("unknown option " + arg + " (kavrik --help lists them)");
        }
    }
    // Both sources named at once are refused before the wideband checks. So when the next message
    // is built, at most one of --input and --device is set.
    if (!o.device.empty() && !o.input.empty()) return fail("--device and --input exclude each other");
    if (!o.iqFile.empty() && !o.soapy.empty()) return fail("--iq-file and --soapysdr exclude each other");
    // The message names the two options given: --soapysdr with --input yields "--soapysdr and
    // --input exclude each other", because iqFile is empty and input is not.
    if (o.Wideband() && (!o.input.empty() || !o.device.empty()))
        return fail(std::string(o.iqFile.empty() ? "--soapysdr" : "--iq-file") + " and " +
                    (o.input.empty() ? "--device" : "--input") + " exclude each other");
    if (!o.Wideband() && !o.channelsHz.empty())
        return fail("channel frequencies need I/Q input: --iq-file FILE or --soapysdr DEVICE");
    // --help, --version and --list-devices need no channel frequencies, so for example "--iq-file
    // F --help" still parses.
    if (o.Wideband() && o.channelsHz.empty() && !o.help && !o.version && !o.listDevices)
        return fail("I/Q input needs the channel frequencies in kHz after the options, such as 8927 8936 8948");
    // Only the device input needs --sample-rate here; an --iq-file without one passes this check.
    if (!o.soapy.empty() && o.iqRate <= 0.0 && !o.help && !o.version && !o.listDevices)
        return fail("--soapysdr needs --sample-rate N");
    // An empty error string goes with the filled options.
    return {o, {}};
}

// With no config folder chosen, this is WORKDIR/configs: for the default workdir ".", that is
// "./configs".
std::filesystem::path ConfigFolderOf(const ProgramOptions& options) {
    return options.configFolder.empty() ? options.workdir / "configs" : options.configFolder;
}

// With no log folder chosen, the work folder itself is used, the one that holds logfiles/.
std::filesystem::path LogFolderOf(const ProgramOptions& options) {
    return options.logFolder.empty() ? options.workdir : options.logFolder;
}

// The adjacent string literals join into one string at compile time. The option names, ranges and
// exit statuses it describes must match what ParseCommandLine accepts.
std::string HelpText() {
    return "usage: kavrik [options]\n"
           "\n"
           "Receives HFDL (HF Data Link) from the audio of an SSB receiver. With a display it opens its\n"
           "main window; without one, or with --headless, it prints every decoded burst on standard\n"
           "output as it completes. Without --input it listens to the sound card.\n"
           "\n"
           "Input:\n"
           "  --device NAME|N     sound card input: a part of its name or its number (default: the\n"
           "                      default input); opened at 7200 samples/s, or converted from its own rate\n"
           "  --list-devices      list the input devices and the SoapySDR devices, and end\n"
           "  --input FILE        decode a recording (any format and sample rate libsndfile reads):\n"
           "                      headless as fast as possible, in the window at its own speed; timers\n"
           "                      and the slot clock follow the audio's time\n"
           "  --fast              in the window, decode the recording as fast as possible too\n"
           "  --input -           raw signed 16-bit little-endian mono audio on standard input\n"
           "  --rate N            sample rate of the raw input (default 7200)\n"
           "  --channel N         channel of a multi-channel recording (default 1)\n"
           "  --receiver KIND     enhanced (default: decodes weaker and fading bursts, see docs/receiver.md)\n"
           "                      or exact (decides every symbol as the reference receiver does)\n"
           "\n"
           "Wideband I/Q input (one SDR for many channels; in the window a drop-down picks the channel\n"
           "the waterfall and status line follow, and a table counts each channel's bursts):\n"
           "  kavrik [options] --iq-file FILE|--soapysdr ARGS CHANNEL_KHZ...\n"
           "  --iq-file FILE      I/Q samples from a file, - for standard input; a file plays in the\n"
           "                      window at its own speed unless --fast\n"
           "  --sample-format F   CU8, CS16, CF32 (raw, interleaved I and Q) or WAV (two channels);\n"
           "                      default: by the file name's extension\n"
           "  --sample-rate N     complex samples per second (a multiple of 400; a WAV has its own)\n"
           "  --centerfreq KHZ    the frequency at the middle of the band (default: the middle of\n"
           "                      the channels)\n"
           "  --soapysdr ARGS     a SoapySDR device, such as driver=airspyhf or driver=rtlsdr,serial=X\n"
           "  --gain DB           the device's overall gain (default: its automatic gain)\n"
           "  --gain-elements L   gains of named stages, NAME=DB,...\n"
           "  --freq-correction PPM  the device's frequency error\n"
           "  --freq-offset KHZ   an upconverter's frequency: the device tunes the centre plus this\n"
           "  --antenna NAME      the device's antenna input\n"
           "  --device-settings L device settings, KEY=VAL,...\n"
           "  --threads N         threads decoding the channels (default: one per core)\n"
           "  CHANNEL_KHZ         the HFDL channels' assigned frequencies, such as 8927 8936 8948\n"
           "                      (also comma separated); each burst's text is headed by its channel\n"
           "                      when there are several, and the JSON lines carry it as freq\n"
           "\n"
           "Output:\n"
           "  --show LIST         display options, comma separated: PREAM, SPDU, MPDU, LPDU, BDU, HFNPDU,\n"
           "                      HEX, VERB, or all (default: none, so only what every burst prints)\n"
           "  --status            status line changes (preamble report, Listening, squitter summary)\n"
           "                      on standard error; a sound card that cannot be opened and audio\n"
           "                      lost because decoding fell behind are reported there always\n"
           "  --crlf              keep the decoder's CR LF line ends on standard output (default: LF)\n"
           "  --log-to-disk       append the decoded text to the daily log in WORKDIR/logfiles\n"
           "  --airmaster-logs    write ACARS messages to the Airmaster log\n"
           "  --workdir DIR       folder holding configs/ (station names, system table, settings) and\n"
           "                      logfiles/ (default: the current folder when it has configs/, else\n"
           "                      the program's folder when it has configs/, else the user's folders\n"
           "                      $XDG_CONFIG_HOME/kavrik and $XDG_DATA_HOME/kavrik/logfiles)\n"
           "  --fixed-clock T     take the wall clock as T (YYYY-MM-DD HH:MM:SS, local time and UTC) for\n"
           "                      reproducible text: ACARS time stamps and log names\n"
           "  --output json:DEST  also write one JSON line per decoded unit (the format HFDL aggregators\n"
           "                      ingest); DEST is stdout, file:PATH (appended), udp:HOST:PORT,\n"
           "                      tcp:HOST:PORT (reconnects; lines are dropped while it is away),\n"
           "                      tcp-listen:HOST:PORT (a server for any number of clients) or\n"
           "                      zmq:ENDPOINT (a ZeroMQ publisher bound to ENDPOINT, such as\n"
           "                      tcp://127.0.0.1:5501); may be given more than once\n"
           "  --output-mpdus      also a JSON line for every MPDU header\n"
           "  --station-id NAME   the receiving station's name in the JSON lines (default: the\n"
           "                      [StationId] of WORKDIR/configs/kavrik.ini, else the host name)\n"
           "  --frequency KHZ     the receiver's dial frequency, written into the JSON lines (default 0)\n"
           "  --headless          run without a window even when a display is there\n"
           "  --help, --version\n"
           "\n"
           "Live feed: on the D-Bus session bus as org.kavrik.KAVRIK (or org.kavrik. + DdeServiceName\n"
           "of WORKDIR/configs/kavrik.ini), objects /ACARS (item LiveData: ACARS messages) and /HFDL\n"
           "(item Aircraft: position records), interface org.kavrik.Dde1: Connect, Request, AdviseStart,\n"
           "AdviseStop and the signal Advise. Without a session bus the feed stays off.\n"
           "\n"
           "SIGINT, SIGTERM or SIGHUP saves the system table to WORKDIR/configs/kavrik.dat, stops the\n"
           "capture and ends with status 0, whatever the input and output are doing. Status 1: standard\n"
           "output could not be written; 2: a bad option, working folder or input (one line on standard\n"
           "error); 141: the reader of standard output went away (quietly, table saved).\n";
}

}  // namespace kavrik::program
