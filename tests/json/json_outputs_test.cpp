// The JSON destinations on real sockets (127.0.0.1 only): a UDP listener and a TCP server get
// every line; a TCP server that goes away and comes back gets the lines sent after it is back,
// and while it is away lines are dropped and counted without holding up the sender.
#include "json_outputs.h"
#include "level_meter.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kavrik::outputs {
namespace {

using namespace std::chrono_literals;

TEST(JsonOutputSpec, ParsesEachDestinationAndRejectsTheRest) {
    struct Case {
        std::string text;
        bool ok;
        OutputSpec::Kind kind;
        std::string where;
        int port;
    };
    const Case cases[] = {
        {"json:stdout", true, OutputSpec::Kind::Stdout, "", 0},
        {"json:file:/tmp/a b.json", true, OutputSpec::Kind::File, "/tmp/a b.json", 0},
        {"json:udp:127.0.0.1:5555", true, OutputSpec::Kind::Udp, "127.0.0.1", 5555},
        {"json:tcp:localhost:65535", true, OutputSpec::Kind::Tcp, "localhost", 65535},
        {"json:tcp:[::1]:7000", true, OutputSpec::Kind::Tcp, "::1", 7000},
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
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(spec->kind, c.kind);
        EXPECT_EQ(spec->kind == OutputSpec::Kind::File ? spec->path : spec->host, c.where);
        EXPECT_EQ(spec->port, c.port);
    }
}

// A socket bound to 127.0.0.1 (port 0: any free one, or the port given).
int Bound(int type, int port = 0) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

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
    while (std::count(text.begin(), text.end(), '\n') < lines && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::string Lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += "{\"n\":" + std::to_string(i) + "}\n";
    return text;
}

void SendLines(LineSink& sink, int from, int count) {
    for (int i = from; i < from + count; ++i) sink.Send("{\"n\":" + std::to_string(i) + "}");
    sink.Flush();
}

TEST(JsonOutputs, UdpListenerGetsEveryLineAsADatagram) {
    const int listener = Bound(SOCK_DGRAM);
    ASSERT_GE(listener, 0);
    UdpSink sink("127.0.0.1", PortOf(listener));
    ASSERT_TRUE(sink.Ok());
    SendLines(sink, 0, 50);
    std::string received;
    for (int i = 0; i < 50; ++i) {
        pollfd p{listener, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 2000), 0) << "datagram " << i;
        char buffer[512];
        const ssize_t n = recv(listener, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        EXPECT_EQ(buffer[n - 1], '\n');
        received.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(received, Lines(0, 50));
    EXPECT_EQ(sink.Dropped(), 0);
    close(listener);
}

TEST(JsonOutputs, TcpServerThatGoesAwayGetsTheLinesAfterItIsBack) {
    int listener = Bound(SOCK_STREAM);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 4), 0);
    const int port = PortOf(listener);
    TcpSink sink("127.0.0.1", port, TcpSink::Backoff{20, 200});

    ASSERT_TRUE(WaitFor([&] { return sink.Connected(); }));
    int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    SendLines(sink, 0, 100);
    EXPECT_EQ(ReadLines(connection, 100), Lines(0, 100));

    // The server goes away.
    close(connection);
    close(listener);
    ASSERT_TRUE(WaitFor([&] { return !sink.Connected(); }));
    const auto before = std::chrono::steady_clock::now();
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

}  // namespace
}  // namespace kavrik::outputs

namespace kavrik::outputs {
namespace {

// A quiet floor with one loud stretch: the signal level is the loud stretch while it is recent,
// the noise level the floor; silence gives a finite number.
TEST(LevelMeter, SignalIsTheRecentPeakAndNoiseTheFloor) {
    LevelMeter meter;
    EXPECT_EQ(meter.SignalDbfs(), -150.0);
    modem::SampleBlock quiet, loud;
    quiet.fill(0.01f);  // -40 dBFS
    loud.fill(0.5f);    // -6.02 dBFS
    for (int i = 0; i < 200; ++i) meter.Observe(quiet);
    for (int i = 0; i < 40; ++i) meter.Observe(loud);
    EXPECT_NEAR(meter.SignalDbfs(), -6.0206, 1e-3);
    EXPECT_NEAR(meter.NoiseDbfs(), -40.0, 1e-3);
    for (int i = 0; i < 72; ++i) meter.Observe(quiet);
    EXPECT_NEAR(meter.SignalDbfs(), -40.0, 1e-3);
    modem::SampleBlock silent{};
    for (int i = 0; i < 400; ++i) meter.Observe(silent);
    EXPECT_EQ(meter.NoiseDbfs(), -150.0);
}

}  // namespace
}  // namespace kavrik::outputs
