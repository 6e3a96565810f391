#include "program_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "json_outputs.h"

namespace kavrik::program {

namespace {

std::optional<int> ParseInt(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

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

ParseResult ParseCommandLine(std::span<const std::string> args) {
    ProgramOptions o;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
            const auto channel = ParseInt(v, 1, 1024);
            if (!channel) return fail("--channel: not a channel number: " + v);
            o.channel = *channel;
        } else if (arg == "--show") {
            if (!value(v)) return fail("--show needs option names");
            protocol::DisplayOptions probe;
            if (const std::string bad = ApplyShow(v, probe); !bad.empty())
                return fail("--show: unknown option " + bad + " (PREAM, SPDU, MPDU, LPDU, BDU, HFNPDU, HEX, VERB or all)");
            o.show += (o.show.empty() ? "" : ",") + v;
        } else if (arg == "--fixed-clock") {
            if (!value(v)) return fail("--fixed-clock needs a time, YYYY-MM-DD HH:MM:SS");
            protocol::CalendarTime t;
            char end = 0;
            if (std::sscanf(v.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second, &end) !=
                    6 ||
                t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
                t.minute > 59 || t.second < 0 || t.second > 59)
                return fail("--fixed-clock: not a time YYYY-MM-DD HH:MM:SS: " + v);
            o.fixedClock = t;
        } else if (arg == "--output") {
            if (!value(v)) return fail("--output needs a destination, such as json:stdout");
            std::string error;
            if (!json::ParseOutputSpec(v, error)) return fail(error);
            o.outputs.push_back(v);
        } else if (arg == "--frequency") {
            if (!value(v)) return fail("--frequency needs the dial frequency in kHz");
            const auto khz = ParseInt(v, 0, 30000000);
            if (!khz) return fail("--frequency: not a frequency in kHz: " + v);
            o.frequencyKhz = *khz;
        } else if (arg == "--workdir") {
            if (!value(v) || v.empty()) return fail("--workdir needs a folder");
            o.workdir = v;
            o.workdirGiven = true;
        } else {
            return fail("unknown option " + arg + " (kavrik --help lists them)");
        }
    }
    if (!o.device.empty() && !o.input.empty()) return fail("--device and --input exclude each other");
    return {o, {}};
}

std::filesystem::path ConfigFolderOf(const ProgramOptions& options) {
    return options.configFolder.empty() ? options.workdir / "configs" : options.configFolder;
}

std::filesystem::path LogFolderOf(const ProgramOptions& options) {
    return options.logFolder.empty() ? options.workdir : options.logFolder;
}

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
           "  --list-devices      list the input devices and end\n"
           "  --input FILE        decode a recording (any format and sample rate libsndfile reads):\n"
           "                      headless as fast as possible, in the window at its own speed; timers\n"
           "                      and the slot clock follow the audio's time\n"
           "  --fast              in the window, decode the recording as fast as possible too\n"
           "  --input -           raw signed 16-bit little-endian mono audio on standard input\n"
           "  --rate N            sample rate of the raw input (default 7200)\n"
           "  --channel N         channel of a multi-channel recording (default 1)\n"
           "  --receiver KIND     exact (default: decides as the reference receiver does) or enhanced\n"
           "                      (decodes weaker and fading bursts; see docs/receiver.md)\n"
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
           "                      ingest); DEST is stdout, file:PATH (appended), udp:HOST:PORT or\n"
           "                      tcp:HOST:PORT (reconnects; lines are dropped while it is away);\n"
           "                      may be given more than once\n"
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
