// Where the JSON lines go: standard output, a file (appended), UDP datagrams (one line each), a
// TCP server, a TCP server of our own that any number of clients connect to, or a ZeroMQ
// publisher. Each --output json:... names one destination; a program may have several.
//
// Threads: Send and Flush are called on the capture thread and never wait for the network. The
// TCP client and the TCP server have a thread each that connects or accepts and writes. A line
// that a destination cannot take (away, not reading, a full queue) is dropped and counted with
// the reason; Dropped and DropReason may be read from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kavrik::platform {
struct ZmqLibrary;
}

namespace kavrik::outputs {

struct OutputSpec {
    enum class Kind { Stdout, File, Udp, Tcp, TcpListen, Zmq };
    Kind kind = Kind::Stdout;
    std::string path;      // File
    std::string host;      // Udp, Tcp, TcpListen
    int port = 0;          // Udp, Tcp, TcpListen
    std::string endpoint;  // Zmq: as ZeroMQ writes it, such as tcp://127.0.0.1:5501
    std::string name;      // the destination as given, without "json:", for messages
};

// "json:stdout", "json:file:PATH", "json:udp:HOST:PORT", "json:tcp:HOST:PORT",
// "json:tcp-listen:HOST:PORT" or "json:zmq:ENDPOINT". On failure, nothing and a one-line
// reason in `error`.
std::optional<OutputSpec> ParseOutputSpec(const std::string& text, std::string& error);

class LineSink {
public:
    virtual ~LineSink() = default;
    // One JSON object, without its line end.
    virtual void Send(std::string_view line) = 0;
    // The end of a burst's lines.
    virtual void Flush() {}
    // Lines that could not be delivered, and why the last of them was lost.
    std::int64_t Dropped() const { return dropped_.load(); }
    std::string DropReason() const;
    // Set when the destination can take nothing more (a file on a full disk): why, in one line.
    // The program ends on it.
    std::string Failure() const;

protected:
    void Drop(std::int64_t lines, std::string reason);
    void Fail(std::string reason);

private:
    std::atomic<std::int64_t> dropped_{0};
    mutable std::mutex reasonLock_;
    std::string dropReason_;
    std::string failure_;
};

// Standard output, shared with the text. A burst's lines are written when it ends; a stream
// that cannot be written fails the destination.
class StreamSink final : public LineSink {
public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}
    void Send(std::string_view line) override;
    void Flush() override;

private:
    std::FILE* stream_;
    std::string pending_;
    std::int64_t pendingLines_ = 0;
};

// A file opened for appending. A burst's lines are written at once when it ends; a write that
// fails leaves no part of a line behind (the file is cut back to where the burst began) and
// fails the destination.
class FileSink final : public LineSink {
public:
    // Takes the descriptor; `path` is what messages call it.
    FileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FileSink() override;
    void Send(std::string_view line) override;
    void Flush() override;

private:
    int fd_;
    std::string path_;
    std::string pending_;
    std::int64_t pendingLines_ = 0;
};

class UdpSink final : public LineSink {
public:
    UdpSink(const std::string& host, int port);
    ~UdpSink() override;
    bool Ok() const { return fd_ >= 0; }
    // Why it could not be opened.
    const std::string& Error() const { return error_; }
    void Send(std::string_view line) override;

private:
    int fd_ = -1;
    std::string error_;
};

class TcpSink final : public LineSink {
public:
    struct Backoff {
        int firstMs = 250;
        int maxMs = 8000;
        // The wait starts again from firstMs only after a connection has lasted this long: a
        // server that accepts and closes at once is not hammered.
        int stableMs = 10000;
    };
    TcpSink(std::string host, int port, Backoff backoff);
    TcpSink(std::string host, int port) : TcpSink(std::move(host), port, Backoff{}) {}
    ~TcpSink() override;
    void Send(std::string_view line) override;
    bool Connected() const { return connected_.load(); }
    // Connections made since the start.
    std::int64_t Connections() const { return connections_.load(); }

private:
    static constexpr std::size_t kMaxQueuedLines = 4096;
    void Run();

    std::string host_;
    int port_;
    Backoff backoff_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::string away_;  // why it is not connected
    bool stop_ = false;
    std::atomic<bool> connected_{false};
    std::atomic<std::int64_t> connections_{0};
    std::thread worker_;
};

// A TCP server: every client that connects gets every line from then on. A client that does
// not keep up has its own bounded queue; when that is full its lines are dropped, and the other
// clients do not notice.
class TcpListenSink final : public LineSink {
public:
    // Port 0: any free port (Port() says which).
    TcpListenSink(const std::string& host, int port);
    ~TcpListenSink() override;
    bool Ok() const { return listener_ >= 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    int Clients() const;
    void Send(std::string_view line) override;

    static constexpr std::size_t kMaxQueuedBytes = 1 << 20;

private:
    struct Client {
        int fd = -1;
        std::string peer;
        std::string pending;
    };
    void Run();
    void Wake();

    int listener_ = -1;
    int wake_ = -1;  // eventfd
    int port_ = 0;
    std::string error_;
    mutable std::mutex lock_;
    std::list<Client> clients_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// A ZeroMQ PUB socket bound to an endpoint, one message per line. Each subscriber has a queue
// of kHighWaterMark lines; when one is full the line is dropped (for every subscriber) and
// counted, rather than waited for. libzmq is opened with the first sink (platform/zmq_library.h);
// where it is not installed, the sink is not Ok and its Error() says so.
class ZmqSink final : public LineSink {
public:
    explicit ZmqSink(const std::string& endpoint);
    ~ZmqSink() override;
    bool Ok() const { return socket_ != nullptr; }
    const std::string& Error() const { return error_; }
    // The endpoint bound, with the port a "*" asked for.
    const std::string& Endpoint() const { return endpoint_; }
    void Send(std::string_view line) override;

    static constexpr int kHighWaterMark = 1000;

private:
    const platform::ZmqLibrary* zmq_ = nullptr;
    void* context_ = nullptr;
    void* socket_ = nullptr;
    std::string error_;
    std::string endpoint_;
};

// Opens the destination a spec names; nothing and a reason when it cannot. `warning` gets a
// line when it opens but cannot deliver yet (a TCP server's name that does not resolve).
std::unique_ptr<LineSink> OpenSink(const OutputSpec& spec, std::string& error, std::string* warning = nullptr);

}  // namespace kavrik::outputs
