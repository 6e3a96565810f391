// Where the JSON lines go: standard output, a file (appended), UDP datagrams (one line each) or a
// TCP server. Each --output json:... names one destination; a program may have several.
//
// Threads: Send is called on the capture thread and never blocks on the network. The TCP client
// has its own thread that connects, reconnects with back-off when the server goes away, and
// writes; lines that arrive while it is not connected (or faster than it can write) are dropped
// and counted.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kavrik::outputs {

struct OutputSpec {
    enum class Kind { Stdout, File, Udp, Tcp };
    Kind kind = Kind::Stdout;
    std::string path;  // File
    std::string host;  // Udp, Tcp
    int port = 0;      // Udp, Tcp
};

// "json:stdout", "json:file:PATH", "json:udp:HOST:PORT" or "json:tcp:HOST:PORT". On failure,
// nothing and a one-line reason in `error`.
std::optional<OutputSpec> ParseOutputSpec(const std::string& text, std::string& error);

class LineSink {
public:
    virtual ~LineSink() = default;
    // One JSON object, without its line end.
    virtual void Send(std::string_view line) = 0;
    // The end of a burst's lines.
    virtual void Flush() {}
    // Lines that could not be delivered.
    virtual std::int64_t Dropped() const { return 0; }
};

class StreamSink final : public LineSink {
public:
    // `owned`: the stream is closed with the sink.
    StreamSink(std::FILE* stream, bool owned) : stream_(stream), owned_(owned) {}
    ~StreamSink() override;
    void Send(std::string_view line) override;
    void Flush() override;

private:
    std::FILE* stream_;
    bool owned_;
};

class UdpSink final : public LineSink {
public:
    UdpSink(const std::string& host, int port);
    ~UdpSink() override;
    bool Ok() const { return fd_ >= 0; }
    void Send(std::string_view line) override;
    std::int64_t Dropped() const override { return dropped_.load(); }

private:
    int fd_ = -1;
    std::atomic<std::int64_t> dropped_{0};
};

class TcpSink final : public LineSink {
public:
    struct Backoff {
        int firstMs = 250;
        int maxMs = 8000;
    };
    TcpSink(std::string host, int port, Backoff backoff);
    TcpSink(std::string host, int port) : TcpSink(std::move(host), port, Backoff{}) {}
    ~TcpSink() override;
    void Send(std::string_view line) override;
    std::int64_t Dropped() const override { return dropped_.load(); }
    bool Connected() const { return connected_.load(); }

private:
    static constexpr std::size_t kMaxQueuedLines = 4096;
    void Run();
    bool Connect();
    bool WriteAll(int fd, const std::string& data);

    std::string host_;
    int port_;
    Backoff backoff_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stop_ = false;
    std::atomic<bool> connected_{false};
    std::atomic<std::int64_t> dropped_{0};
    std::thread worker_;
};

// Opens the destination a spec names; nothing and a reason when it cannot.
std::unique_ptr<LineSink> OpenSink(const OutputSpec& spec, std::string& error);

}  // namespace kavrik::outputs
