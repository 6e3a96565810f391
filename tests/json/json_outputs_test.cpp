// The JSON destinations on real sockets (127.0.0.1 only): a UDP listener and a TCP server get
// every line; a TCP server that goes away and comes back gets the lines sent after it is back,
// and while it is away lines are dropped and counted without holding up the sender.
#include "json_outputs.h"
#include "level_meter.h"
#include "record_output.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace kavrik::outputs {
namespace {

using namespace std::chrono_literals;

// Each case is one destination text, whether it must parse, and, for those that do, the kind, the
// place (path, endpoint or host) and the port; rejected cases leave the rest empty.
TEST(JsonOutputSpec, ParsesEachDestinationAndRejectsTheRest) {
    struct Case {
        std::string text;
        bool ok;
        OutputSpec::Kind kind;
        std::string where;
        int port;
    };
    // Accepted forms include a path with a space, a bracketed IPv6 host given back as "::1" and
    // port 65535. Rejected ones include a zmq endpoint without a scheme, missing or empty parts,
    // ports 0, 65536 and "12x", a non-json prefix and the empty string.
    const Case cases[] = {
        {"json:stdout", true, OutputSpec::Kind::Stdout, "", 0},
        {"json:file:/tmp/a b.json", true, OutputSpec::Kind::File, "/tmp/a b.json", 0},
        {"json:udp:127.0.0.1:5555", true, OutputSpec::Kind::Udp, "127.0.0.1", 5555},
        {"json:tcp:localhost:65535", true, OutputSpec::Kind::Tcp, "localhost", 65535},
        {"json:tcp:[::1]:7000", true, OutputSpec::Kind::Tcp, "::1", 7000},
        {"json:tcp-listen:127.0.0.1:15556", true, OutputSpec::Kind::TcpListen, "127.0.0.1", 15556},
        {"json:zmq:tcp://127.0.0.1:5501", true, OutputSpec::Kind::Zmq, "tcp://127.0.0.1:5501", 0},
        {"json:zmq:127.0.0.1:5501", false, {}, "", 0},
        {"json:tcp-listen:127.0.0.1", false, {}, "", 0},
        {"json:file:", false, {}, "", 0},
        {"json:udp:127.0.0.1", false, {}, "", 0},
        {"json:udp::5555", false, {}, "", 0},
        {"json:tcp:host:0", false, {}, "", 0},
        {"json:tcp:host:65536", false, {}, "", 0},
        {"json:tcp:host:12x", false, {}, "", 0},
        {"text:stdout", false, {}, "", 0},
        {"", false, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto spec = ParseOutputSpec(c.text, error);
        ASSERT_EQ(spec.has_value(), c.ok) << error;
        if (!c.ok) {
            // Every rejection must come with a message, not just an empty optional.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(spec->kind, c.kind);
        // The field that holds the place depends on the kind: a file's path, a ZeroMQ endpoint,
        // otherwise the host. Stdout expects an empty host.
        EXPECT_EQ(spec->kind == OutputSpec::Kind::File  ? spec->path
                  : spec->kind == OutputSpec::Kind::Zmq ? spec->endpoint
                                                        : spec->host,
                  c.where);
        // The name is the text after "json:", so prefixing it again must rebuild the input
        // exactly. For example, "tcp:[::1]:7000" keeps its brackets in the name although the host
        // is "::1".
        EXPECT_EQ("json:" + spec->name, c.text);
        EXPECT_EQ(spec->port, c.port);
    }
}

// A socket bound to 127.0.0.1 (port 0: any free one, or the port given).
int Bound(int type, int port = 0) {
    // SOCK_CLOEXEC keeps the socket out of processes started later with std::system.
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets a listener bind the same port again right after the previous one closed,
    // which the server-comes-back test relies on.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    // On failure the descriptor is closed and -1 is returned, so callers test for a negative
    // value.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the kernel chose when Bound was given port 0.
int PortOf(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// Polls every 5 ms until the condition holds or the limit (5 s by default) passes. It returns
// false on timeout, so callers wrap it in ASSERT_TRUE.
bool WaitFor(const auto& condition, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Reads from a stream socket until `lines` line ends have come or the time is up.
std::string ReadLines(int fd, int lines) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Stops once the text holds `lines` newlines, after 5 s, or when recv reports the peer closed
    // or an error. Whatever has arrived by then is returned, and the callers' equality checks
    // expose any shortfall.
    while (std::count(text.begin(), text.end(), '\n') < lines && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms poll keeps the deadline checked even while nothing arrives.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Builds the expected text: Lines(2, 2) is {"n":2}\n{"n":3}\n.
std::string Lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += "{\"n\":" + std::to_string(i) + "}\n";
    return text;
}

// The lines are sent without line ends, yet the checks against Lines expect one '\n' after each,
// so the sinks must add it; Flush is called once after the whole batch.
void SendLines(LineSink& sink, int from, int count) {
    for (int i = from; i < from + count; ++i) sink.Send("{\"n\":" + std::to_string(i) + "}");
    sink.Flush();
}

TEST(JsonOutputs, UdpListenerGetsEveryLineAsADatagram) {
    const int listener = Bound(SOCK_DGRAM);
    ASSERT_GE(listener, 0);
    // The sink is pointed at the port the kernel chose for the listener.
    UdpSink sink("127.0.0.1", PortOf(listener));
    ASSERT_TRUE(sink.Ok());
    SendLines(sink, 0, 50);
    std::string received;
    for (int i = 0; i < 50; ++i) {
        pollfd p{listener, POLLIN, 0};
        // Each datagram must arrive within 2 s and carry one line ending in '\n'.
        ASSERT_GT(poll(&p, 1, 2000), 0) << "datagram " << i;
        char buffer[512];
        const ssize_t n = recv(listener, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        EXPECT_EQ(buffer[n - 1], '\n');
        received.append(buffer, static_cast<std::size_t>(n));
    }
    // Joined in arrival order, the datagrams must equal the 50 lines, so a lost or reordered
    // datagram fails here.
    EXPECT_EQ(received, Lines(0, 50));
    EXPECT_EQ(sink.Dropped(), 0);
    close(listener);
}

TEST(JsonOutputs, TcpServerThatGoesAwayGetsTheLinesAfterItIsBack) {
    int listener = Bound(SOCK_STREAM);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 4), 0);
    const int port = PortOf(listener);
    // The small Backoff values keep each reconnection well inside WaitFor's 5 s limit.
    TcpSink sink("127.0.0.1", port, TcpSink::Backoff{20, 200});

    // Connected may become true only after construction, so the test waits for it before calling
    // accept; the backlog of 4 holds the connection meanwhile.
    ASSERT_TRUE(WaitFor([&] { return sink.Connected(); }));
    int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    SendLines(sink, 0, 100);
    EXPECT_EQ(ReadLines(connection, 100), Lines(0, 100));

    // The server goes away.
    close(connection);
    close(listener);
    // The sink must notice the closed peer by itself before the loss half of the test starts.
    ASSERT_TRUE(WaitFor([&] { return !sink.Connected(); }));
    const auto before = std::chrono::steady_clock::now();
    // 1000 lines with no server: the batch must return in under 1 s and each line must be counted
    // as dropped. The check is >= because drops from before this batch also count.
    SendLines(sink, 100, 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "sending must not wait for the server";
    EXPECT_GE(sink.Dropped(), 1000);

    // It comes back on the same port.
    listener = Bound(SOCK_STREAM, port);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_TRUE(WaitFor([&] { return sink.Connected(); }));
    connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    SendLines(sink, 2000, 20);
    EXPECT_EQ(ReadLines(connection, 20), Lines(2000, 20));
    close(connection);
    close(listener);
}

// A server that accepts and closes at once is not hammered: the wait grows from one
// connection to the next as it does while the server refuses.
TEST(JsonOutputs, TcpServerThatClosesAtOnceIsRetriedWithGrowingWaits) {
    const int listener = Bound(SOCK_STREAM);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 16), 0);
    std::atomic<bool> stop{false};
    // The server accepts each connection and closes it at once; its 20 ms poll lets it see stop
    // between waits.
    std::thread server([&] {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) close(accept(listener, nullptr, nullptr));
        }
    });
    {
        // The inner block destroys the sink before the server thread is stopped and joined.
        TcpSink sink("127.0.0.1", PortOf(listener), TcpSink::Backoff{20, 320, 10000});
        std::this_thread::sleep_for(2s);
        // 20, 40, 80, 160, 320, 320 ... ms: about ten in two seconds; a reset wait gives hundreds.
        EXPECT_LE(sink.Connections(), 14);
        EXPECT_GE(sink.Connections(), 3);
    }
    stop = true;
    server.join();
    close(listener);
}

// Any number of clients get the same lines; one that goes away disturbs no other, and what it
// did not get is counted.
TEST(JsonOutputs, TcpListenClientsGetTheSameLinesAndOneLeavingDisturbsNoOther) {
    // Port 0 lets the sink pick a free port, which is read back with Port().
    TcpListenSink sink("127.0.0.1", 0);
    ASSERT_TRUE(sink.Ok()) << sink.Error();
    // connect must succeed, but the sink may count the client later, hence the waits on Clients().
    const auto client = [&] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(sink.Port()));
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    const int first = client();
    const int second = client();
    ASSERT_TRUE(WaitFor([&] { return sink.Clients() == 2; }));
    // Both clients must get all 200 lines, in order.
    SendLines(sink, 0, 200);
    EXPECT_EQ(ReadLines(first, 200), Lines(0, 200));
    EXPECT_EQ(ReadLines(second, 200), Lines(0, 200));
    close(first);
    // The sink must notice the closed client before the next batch, which the remaining client
    // still gets in full.
    ASSERT_TRUE(WaitFor([&] { return sink.Clients() == 1; }));
    SendLines(sink, 200, 200);
    EXPECT_EQ(ReadLines(second, 200), Lines(200, 200));
    // The first client had read everything before it closed, so no loss is counted.
    EXPECT_EQ(sink.Dropped(), 0);

    // A client that never reads: its queue fills, its lines are dropped, the sender never waits.
    const int stalled = client();
    ASSERT_TRUE(WaitFor([&] { return sink.Clients() == 2; }));
    // 20000 lines of 1000 bytes (about 20 MB) to a client that never reads, so its queue must
    // fill. The loop must still finish in under 2 s.
    const std::string big(1000, 'x');
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 20000; ++i) sink.Send(big);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_GT(sink.Dropped(), 0);
    // The drop reason must name the cause with the words "does not read".
    EXPECT_NE(sink.DropReason().find("does not read"), std::string::npos) << sink.DropReason();
    close(stalled);
    close(second);
}

// A ZeroMQ subscriber gets every line as a message; one that stops reading costs lines, counted,
// never time.
TEST(JsonOutputs, ZmqSubscriberGetsEveryLineAndAStalledOneNeverSlowsTheSender) {
    // "*" as the port lets ZeroMQ choose one; Endpoint() gives the bound address for the
    // subscriber.
    ZmqSink sink("tcp://127.0.0.1:*");
    ASSERT_TRUE(sink.Ok()) << sink.Error();
    void* context = zmq_ctx_new();
    void* subscriber = zmq_socket(context, ZMQ_SUB);
    // An empty subscription prefix takes every message. ZMQ_RCVTIMEO of 3000 ms makes a missing
    // message fail the assert instead of blocking forever.
    ASSERT_EQ(zmq_setsockopt(subscriber, ZMQ_SUBSCRIBE, "", 0), 0);
    const int wait = 3000;
    zmq_setsockopt(subscriber, ZMQ_RCVTIMEO, &wait, sizeof wait);
    ASSERT_EQ(zmq_connect(subscriber, sink.Endpoint().c_str()), 0) << sink.Endpoint();
    std::this_thread::sleep_for(300ms);  // the subscription reaches the publisher
    SendLines(sink, 0, 500);
    for (int i = 0; i < 500; ++i) {
        char buffer[256];
        const int n = zmq_recv(subscriber, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0) << "message " << i;
        // Each message is one line without its '\n'.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "{\"n\":" + std::to_string(i) + "}");
    }
    EXPECT_EQ(sink.Dropped(), 0);

    // It stops reading.
    const std::string big(1000, 'x');
    const auto before = std::chrono::steady_clock::now();
    // 50000 messages of 1000 bytes while the subscriber reads none: sending must finish within 3
    // s, with the surplus dropped and a reason given.
    for (int i = 0; i < 50000; ++i) sink.Send(big);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    EXPECT_GT(sink.Dropped(), 0);
    EXPECT_FALSE(sink.DropReason().empty());
    zmq_close(subscriber);
    zmq_ctx_term(context);
}

// A file that cannot take a burst's lines keeps whole lines only, and fails with the reason.
TEST(JsonOutputs, FileThatFillsUpKeepsWholeLinesAndFails) {
    struct Case {
        std::string name;
        std::string path;
        rlim_t limit;  // file size limit; RLIM_INFINITY: none
    };
    // The process id in the name keeps runs in parallel from sharing the file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kavrik-full-" + std::to_string(::getpid()) + ".json");
    // Two ways to fill up: /dev/full fails every write with ENOSPC, and a real file fails once it
    // reaches the 1000-byte RLIMIT_FSIZE.
    const Case cases[] = {{"/dev/full", "/dev/full", RLIM_INFINITY}, {"a file at its size limit", file.string(), 1000}};
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process by default. Ignoring
    // it turns that write into a plain failure.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto sink = OpenSink(*ParseOutputSpec("json:file:" + c.path, error), error);
        ASSERT_TRUE(sink) << error;
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = c.limit;
        // The limit is lowered only around the sending and restored before the checks, so the
        // test's own file access afterwards is unaffected.
        setrlimit(RLIMIT_FSIZE, &limited);
        // Bursts of 7 are numbered on from each other (burst 2 sends 14 to 20) until the sink
        // reports a failure or 30 bursts (210 lines) have gone.
        for (int burst = 0; burst < 30 && sink->Failure().empty(); ++burst) SendLines(*sink, burst * 7, 7);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_NE(sink->Failure().find("cannot write " + c.path + ": "), std::string::npos) << sink->Failure();
        EXPECT_GT(sink->Dropped(), 0);
        if (c.limit != RLIM_INFINITY) {
            // Destroying the sink closes the file before it is read back.
            sink.reset();
            std::ifstream in(file, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(text.empty());
            // The file must hold the lines from 0 on with no partial line: it must equal Lines(0,
            // k) for its own count k of line ends, so a cut-off last line fails.
            EXPECT_EQ(text, Lines(0, static_cast<int>(std::count(text.begin(), text.end(), '\n'))));
        }
    }
    std::signal(SIGXFSZ, oldHandler);
    std::filesystem::remove(file);
}

// Losses are reported at once, then at most once per interval, with how many and why; a
// failure is reported once.
class LosingSink final : public LineSink {
public:
    // Every Send is a drop of one line with the same reason, so each published line adds one to
    // the loss count.
    void Send(std::string_view) override { Drop(1, "it is away"); }
    // Makes LineSink::Fail callable from the test so the sink can fail at a chosen moment.
    void Fail(std::string reason) { LineSink::Fail(std::move(reason)); }
};

TEST(JsonOutputs, LossesAreReportedAtMostOncePerInterval) {
    std::vector<std::string> reports, failures;
    auto owned = std::make_unique<LosingSink>();
    LosingSink& sink = *owned;
    std::vector<RecordOutput::Destination> destinations;
    destinations.push_back({std::move(owned), "udp:example:1"});
    // One burst of mode 0 with a single SPDU whose CRC is good, enough to produce a line to send.
    protocol::BurstRecords records;
    records.preamble.mode = 0;
    protocol::SpduUnit squitter;
    squitter.crcOk = true;
    records.units.emplace_back(squitter);
    {
        // The last argument, 300 ms, is the report interval. The two callbacks collect loss
        // reports and failure messages instead of printing them.
        RecordOutput output(
            std::move(destinations), [] { return protocol::JsonBurstContext{}; },
            [&](const std::string& line) { reports.push_back(line); }, [&](const std::string& line) { failures.push_back(line); },
            300ms);
        output.PublishBurst(records);
        for (int i = 0; i < 4; ++i) output.PublishBurst(records);
        // The first loss is reported at once; the four after it fall within 300 ms and are held
        // back.
        EXPECT_EQ(reports, (std::vector<std::string>{"1 JSON lines dropped for udp:example:1: it is away"}));
        std::this_thread::sleep_for(350ms);
        // After 350 ms the interval has passed, so this burst's loss brings a report of the four
        // held back plus its own: 5.
        output.PublishBurst(records);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1], "5 JSON lines dropped for udp:example:1: it is away");
        sink.Fail("cannot write x: No space left on device");
        // Two bursts after the failure must still produce only one failure message.
        output.PublishBurst(records);
        output.PublishBurst(records);
        EXPECT_EQ(
            failures,
            (std::vector<std::string>{"kavrik: JSON lines for udp:example:1 stopped: cannot write x: No space left on device"}));
    }
    // The end reports what is left.
    EXPECT_EQ(reports.back(), "1 JSON lines dropped for udp:example:1: it is away");
}

// The program says why a destination loses lines or fails, and a failed file ends it with
// status 1 as other write failures do.
TEST(JsonOutputs, ProgramReportsEveryLossWithItsReason) {
    struct Case {
        std::string output;
        int status;
        // Each entry is a fragment of standard error, cut before the resolver's own wording, which
        // varies.
        std::vector<std::string> said;  // on standard error, in this order
    };
    // Expected statuses: 1 for the file that fails, 0 for a TCP host that only costs lines, and 2
    // for a UDP host that cannot be resolved, which is refused as an --output error.
    const Case cases[] = {
        {"json:file:/dev/full",
         1,
         {"kavrik: JSON lines for file:/dev/full stopped: cannot write /dev/full: No space left on device"}},
        {"json:tcp:no-such-host.invalid:5556",
         0,
         {"kavrik: JSON lines for tcp:no-such-host.invalid:5556 are dropped until it resolves: cannot resolve "
          "no-such-host.invalid: ",
          " JSON lines dropped for tcp:no-such-host.invalid:5556: not connected (cannot resolve no-such-host.invalid: "}},
        {"json:udp:no-such-host.invalid:5556",
         2,
         {"--output json:udp:no-such-host.invalid:5556: cannot resolve no-such-host.invalid: "}},
    };
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("kavrik-json-losses-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work / "configs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::filesystem::path err = work / "err.txt";
        // Standard output is discarded and standard error goes to err.txt, read back below.
        const std::string command = std::string(KAVRIK_PROGRAM) + " --input " + KAVRIK_SAMPLES_DIR + "/demo.wav --workdir " +
                                    work.string() + " --output " + c.output + " >/dev/null 2>" + err.string();
        const int status = std::system(command.c_str());
        // WEXITSTATUS takes the program's exit code out of the wait status that std::system
        // returns.
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream in(err);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t at = 0;
        for (const std::string& s : c.said) {
            // Each search starts at the previous match, so the fragments must appear in the listed
            // order.
            at = said.find(s, at);
            EXPECT_NE(at, std::string::npos) << "missing: " << s << "\nin: " << said;
            if (at == std::string::npos) break;
        }
    }
    std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace kavrik::outputs

namespace kavrik::outputs {
namespace {

// A quiet floor with one loud stretch: the signal level is the loud stretch while it is recent,
// the noise level the floor; silence gives a finite number.
TEST(LevelMeter, SignalIsTheRecentPeakAndNoiseTheFloor) {
    LevelMeter meter;
    // Before any block is observed, the signal level is the floor of -150 dBFS rather than minus
    // infinity.
    EXPECT_EQ(meter.SignalDbfs(), -150.0);
    modem::SampleBlock quiet, loud;
    // For a constant block, 20·log10(0.01) = -40 dBFS and 20·log10(0.5) ≈ -6.0206 dBFS.
    quiet.fill(0.01f);  // -40 dBFS
    loud.fill(0.5f);    // -6.02 dBFS
    for (int i = 0; i < 200; ++i) meter.Observe(quiet);
    for (int i = 0; i < 40; ++i) meter.Observe(loud);
    // After 40 loud blocks the signal is the loud level, while the noise stays at the floor set by
    // the 200 quiet blocks.
    EXPECT_NEAR(meter.SignalDbfs(), -6.0206, 1e-3);
    EXPECT_NEAR(meter.NoiseDbfs(), -40.0, 1e-3);
    // 72 further quiet blocks are expected to move the loud stretch out of the recent window, so
    // the signal falls back to the floor.
    for (int i = 0; i < 72; ++i) meter.Observe(quiet);
    EXPECT_NEAR(meter.SignalDbfs(), -40.0, 1e-3);
    modem::SampleBlock silent{};
    for (int i = 0; i < 400; ++i) meter.Observe(silent);
    // All-zero blocks drive the noise to the -150 dBFS floor, a finite number.
    EXPECT_EQ(meter.NoiseDbfs(), -150.0);
}

}  // namespace
}  // namespace kavrik::outputs
