// Every line kavrik writes must pass a consumer's strict check: aggregators refuse a line with a
// key they do not know at the "hfdl" level, without the keys they need, with a number where
// they expect an integer, or with an ACARS object missing its fields. The lines of the demo
// and of synthetic traffic sessions, with every display option on, go through such a check.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zmq.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Keys whose values consumers read as integers, wherever they appear.
const std::set<std::string> kIntegerKeys = {"sec",          "usec",         "bit_rate",         "id",
                                            "frame_index",  "frame_offset", "min_priority",     "systable_version",
                                            "spdu_version", "version",      "lpdu_cnt",         "assigned_ac_id",
                                            "part_num",     "parts_cnt",    "flight_leg_num",   "code",
                                            "hour",         "min",          "master_frame_slot"};

// Why the line would be refused, or empty.
std::string Refusal(const std::string& text) {
    // Parsing with exceptions off (third argument false) gives a discarded value instead of
    // throwing. A line that is not JSON then becomes a reason rather than aborting the test.
    const Json line = Json::parse(text, nullptr, false);
    if (line.is_discarded()) return "not JSON";
    // The top level must be an object whose only key is "hfdl", since size 1 rules out any sibling
    // key, and the value under it must itself be an object.
    if (!line.is_object() || line.size() != 1 || !line.contains("hfdl") || !line["hfdl"].is_object())
        return "not {\"hfdl\":{...}}";
    const Json& h = line["hfdl"];
    static const std::set<std::string> kAllowed = {"app",      "freq",      "noise_level", "sig_level", "station", "t",
                                                   "bit_rate", "freq_skew", "slot",        "lpdu",      "spdu"};
    // Every key at the hfdl level must be in the allowed set, and the first stranger found is the
    // reason. So "mpdu" next to "spdu" is refused here, before the lpdu/spdu rule is reached.
    for (auto it = h.begin(); it != h.end(); ++it) {
        if (!kAllowed.contains(it.key())) return "unknown key " + it.key();
    }
    for (const char* key : {"app", "t", "freq", "bit_rate", "slot", "station"}) {
        if (!h.contains(key)) return std::string("no ") + key;
    }
    // Equal presence means both or neither, so this refuses a line carrying both lpdu and spdu as
    // well as one carrying neither.
    if (h.contains("lpdu") == h.contains("spdu")) return "not exactly one of lpdu and spdu";
    // value() with a null default gives null for a missing name or ver, and null is not a string,
    // so a missing field and a wrong type are refused alike.
    if (!h["app"].is_object() || !h["app"].value("name", Json()).is_string() || !h["app"].value("ver", Json()).is_string())
        return "app without name and ver";
    if (!h["t"].is_object() || !h["t"].value("sec", Json()).is_number_integer() ||
        !h["t"].value("usec", Json()).is_number_integer())
        return "t without integer sec and usec";
    if (!h["freq"].is_number_integer()) return "freq not an integer";
    if (!h["station"].is_string() || h["station"].get<std::string>().empty()) return "station not a name";
    // Comparing a JSON value with a string literal is false for any non-string, so a number or an
    // object in slot is refused too.
    if (h["slot"] != "S" && h["slot"] != "D") return "slot neither S nor D";
    // These three keys are optional, but when present any number passes, integer or not.
    for (const char* key : {"sig_level", "noise_level", "freq_skew"}) {
        if (h.contains(key) && !h[key].is_number()) return std::string(key) + " not a number";
    }
    // Integers and ACARS objects anywhere below.
    std::string why;
    // The lambda takes itself as self so it can recurse. It keeps only the first reason in why and
    // returns at once when why is set, so the rest of the tree is skipped.
    const auto walk = [&](const auto& self, const Json& value) -> void {
        if (!why.empty()) return;
        if (value.is_array()) {
            for (const Json& v : value) self(self, v);
            return;
        }
        // Only object keys are checked, so strings, numbers and other scalars end the walk.
        if (!value.is_object()) return;
        for (auto it = value.begin(); it != value.end() && why.empty(); ++it) {
            // The integer rule holds for a listed key at any depth. For example, "id":3.5 under
            // spdu.src is refused, while "id":3 passes.
            if (kIntegerKeys.contains(it.key()) && !it->is_number_integer()) why = it.key() + " not an integer";
            // An object under the key acars must hold six string fields and three booleans. If
            // several are missing, the last one checked is the one named. An acars value that is
            // not an object has none of them and is refused.
            if (it.key() == "acars") {
                for (const char* s : {"msg_text", "ack", "blk_id", "mode", "label", "reg"}) {
                    if (!it->contains(s) || !(*it)[s].is_string()) why = std::string("acars without ") + s;
                }
                for (const char* b : {"more", "crc_ok", "err"}) {
                    if (!it->contains(b) || !(*it)[b].is_boolean()) why = std::string("acars without ") + b;
                }
            }
            // Each value is walked in turn, acars objects included, so integer keys inside them
            // are checked as well.
            self(self, *it);
        }
    };
    walk(walk, h);
    return why;
}

// Runs the program on a recording with every display option and a fixed clock, writing JSON lines
// to a file in a per-process work directory, and returns the file's lines. A non-zero exit is
// reported but does not stop the read.
std::vector<std::string> LinesOf(const fs::path& wav) {
    const fs::path work = fs::temp_directory_path() / ("kavrik-schema-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path out = work / "lines.json";
    const std::string command = std::string(KAVRIK_PROGRAM) + " --input " + wav.string() + " --workdir " + work.string() +
                                " --show all --fixed-clock '2026-12-12 12:00:00' --output json:file:" + out.string() +
                                " >/dev/null";
    // ASSERT cannot be used in a function that returns a value, so EXPECT records the failure and
    // lets the read and the cleanup below still run.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove_all(work);
    return lines;
}

TEST(JsonSchema, EveryLineOfTheDemoAndOfTrafficSessionsPassesAStrictConsumer) {
    struct Source {
        std::string name;
        std::string synth;  // kavrik-synth options; empty: the demo
    };
    // The two traffic sessions differ only in their seed.
    const Source sources[] = {
        {"demo", ""},
        {"traffic seed 5", "--traffic --frames 6 --seed 5"},
        {"traffic seed 11", "--traffic --frames 6 --seed 11"},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        fs::path wav = fs::path(KAVRIK_SAMPLES_DIR) / "demo.wav";
        if (!source.synth.empty()) {
            wav = fs::temp_directory_path() / ("kavrik-schema-" + std::to_string(::getpid()) + ".wav");
            const std::string command = std::string(KAVRIK_SYNTH) + " --out " + wav.string() + " " + source.synth + " >/dev/null";
            // ASSERT ends the whole test here, because without a synthesized file there is nothing
            // to decode.
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        const std::vector<std::string> lines = LinesOf(wav);
        // The synthesized WAV is removed as soon as its lines are read, while the demo file is
        // left alone.
        if (!source.synth.empty()) fs::remove(wav);
        // Requiring more than 20 lines per source means a run that writes almost nothing cannot
        // pass just by having nothing to refuse.
        EXPECT_GT(lines.size(), 20u);
        int acars = 0;
        for (const std::string& line : lines) {
            EXPECT_EQ(Refusal(line), "") << line;
            // A plain text search counts lines that mention acars, so the ACARS field rules in
            // Refusal are known to have been exercised at least once.
            if (line.find("\"acars\"") != std::string::npos) ++acars;
        }
        EXPECT_GT(acars, 0) << "no ACARS message was checked";
    }
}

// The checker itself refuses what consumers refuse.
TEST(JsonSchema, TheCheckerRefusesWhatConsumersRefuse) {
    // A minimal line that passes, which each case below breaks in exactly one way.
    const std::string good =
        R"({"hfdl":{"app":{"name":"k","ver":"1"},"t":{"sec":1,"usec":2},"freq":8927000,"station":"X","bit_rate":300,"slot":"S","spdu":{"src":{"id":3}}}})";
    ASSERT_EQ(Refusal(good), "");
    // Each pair replaces the first occurrence of its first text with its second. The cases are a
    // float freq, an unknown key mpdu, no station (the trailing comma goes too, so the JSON stays
    // valid), spdu renamed to an unknown key, a non-integer id deep down, an acars object with
    // only err, and both lpdu and spdu together.
    const std::pair<std::string, std::string> cases[] = {
        {R"("freq":8927000)", R"("freq":8927000.0)"},
        {R"("slot":"S")", R"("slot":"S","mpdu":{})"},
        {R"("station":"X",)", ""},
        {R"("spdu")", R"("mpdu")"},
        {R"({"id":3})", R"({"id":3.5})"},
        {R"("spdu":{"src":{"id":3}})", R"("spdu":{"acars":{"err":true}})"},
        {R"("spdu":{"src":{"id":3}})", R"("spdu":{"src":{"id":3}},"lpdu":{})"},
    };
    // Every mutation must give some reason; which reason it gives is not checked.
    for (const auto& [from, to] : cases) {
        std::string bad = good;
        bad.replace(bad.find(from), from.size(), to);
        EXPECT_NE(Refusal(bad), "") << bad;
    }
}

// The recipe of docs/json-output.md, with the demo for the sound card and stand-ins for the
// aggregator's inputs: a UDP listener (acarshub, acars_router --listen-udp-hfdl) and a ZeroMQ
// subscriber (acars_router --receive-zmq-hfdl) get every line the file gets, with the station
// id, and every line passes the strict check.
TEST(JsonSchema, FeedRecipeDeliversEveryLineOverUdpAndZeroMq) {
    // Binding port 0 (sin_port is left zero by a{}) on loopback lets the kernel pick a free port,
    // which getsockname then reads back. The socket is returned still open, together with its
    // port.
    const auto freePort = [](int type) {
        const int fd = socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        return std::pair{fd, static_cast<int>(ntohs(a.sin_port))};
    };
    const auto [udp, udpPort] = freePort(SOCK_DGRAM);
    // 1 << 22 sets a 4 MiB receive buffer. Datagrams are read only after the program exits, so all
    // of them must wait in the kernel queue until then.
    const int big = 1 << 22;
    setsockopt(udp, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    // This TCP socket only finds a free port number, and it is closed so the program can bind its
    // publisher there.
    const auto [probe, zmqPort] = freePort(SOCK_STREAM);
    close(probe);
    const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(zmqPort);

    void* context = zmq_ctx_new();
    void* subscriber = zmq_socket(context, ZMQ_SUB);
    // An empty subscription prefix accepts every message.
    zmq_setsockopt(subscriber, ZMQ_SUBSCRIBE, "", 0);
    // The subscriber connects before any publisher exists, and a 20 ms reconnect interval lets it
    // reach the publisher soon after the publisher binds. The 200 ms receive timeout wakes the
    // loop below so it can check done.
    const int reconnect = 20, wait = 200;
    zmq_setsockopt(subscriber, ZMQ_RECONNECT_IVL, &reconnect, sizeof reconnect);
    zmq_setsockopt(subscriber, ZMQ_RCVTIMEO, &wait, sizeof wait);
    ASSERT_EQ(zmq_connect(subscriber, endpoint.c_str()), 0);

    const fs::path work = fs::temp_directory_path() / ("kavrik-recipe-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path file = work / "lines.json";
    // Raw audio on standard input, a second late: the subscriber is connected by then.
    const std::string command =
        "(sleep 1; tail -c +45 " + std::string(KAVRIK_SAMPLES_DIR) + "/demo.wav) | " + KAVRIK_PROGRAM + " --input - --workdir " +
        work.string() + " --frequency 8927 --station-id XX-KAVRIK-1 --output json:udp:127.0.0.1:" + std::to_string(udpPort) +
        " --output json:zmq:" + endpoint + " --output json:file:" + file.string() + " >/dev/null";
    // status is written by the thread and read only after join, which orders the two accesses.
    // done is atomic because the loop reads it while the thread is still running.
    int status = -1;
    std::atomic<bool> done{false};
    std::thread run([&] {
        status = std::system(command.c_str());
        done = true;
    });
    std::vector<std::string> published;
    // Messages are taken until the program has exited and three more receive timeouts, about 600
    // ms, have passed. quiet is never reset by a message, so it counts timeouts after exit in
    // total.
    for (int quiet = 0; !done || quiet < 3;) {
        char buffer[65536];
        const int n = zmq_recv(subscriber, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (done) ++quiet;
            continue;
        }
        // zmq_recv returns a message's full length even when the message was cut to fit the
        // buffer, so the length is capped at the buffer size.
        published.emplace_back(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer)));
    }
    run.join();
    EXPECT_EQ(status, 0);
    std::vector<std::string> datagrams;
    // A zero poll timeout drains only the datagrams already queued and stops as soon as none is
    // waiting.
    for (pollfd p{udp, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
        char buffer[65536];
        const ssize_t n = recv(udp, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        // Each datagram must end in a newline. The newline is dropped so the datagram compares
        // equal to the line getline reads from the file.
        ASSERT_EQ(buffer[n - 1], '\n');
        datagrams.emplace_back(buffer, static_cast<std::size_t>(n - 1));
    }
    std::vector<std::string> written;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) written.push_back(line);
    ASSERT_GT(written.size(), 20u);
    // The same lines must arrive in the same order on each output, and published messages carry no
    // trailing newline.
    EXPECT_EQ(published, written);
    EXPECT_EQ(datagrams, written);
    for (const std::string& line : written) {
        EXPECT_EQ(Refusal(line), "") << line;
        const Json h = Json::parse(line)["hfdl"];
        EXPECT_EQ(h["station"], "XX-KAVRIK-1");
        // The option --frequency 8927 shows up as 8927000 in every line.
        EXPECT_EQ(h["freq"], 8927000);
    }
    zmq_close(subscriber);
    // The socket is closed first because zmq_ctx_term waits until every socket of its context has
    // been closed.
    zmq_ctx_term(context);
    close(udp);
    fs::remove_all(work);
}

}  // namespace
