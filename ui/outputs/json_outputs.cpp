#include "json_outputs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace kavrik::outputs {
namespace {

std::optional<int> ParsePort(std::string_view text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
    return port;
}

// Resolves HOST (a name or a numeric address) for a socket of the given type.
bool Resolve(const std::string& host, int port, int type, sockaddr_storage& address, socklen_t& length) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = type;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) return false;
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

// A connected stream socket, or -1. Neither the connection nor a later write waits longer than
// kNetworkWaitMs: a host that does not answer, or a server that stops reading, must not hold the
// client's thread (the program waits for it when it ends).
constexpr int kNetworkWaitMs = 2000;

int ConnectWithin(const sockaddr_storage& address, socklen_t length) {
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = poll(&p, 1, kNetworkWaitMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (!connected) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const timeval wait{kNetworkWaitMs / 1000, (kNetworkWaitMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    return fd;
}

}  // namespace

std::optional<OutputSpec> ParseOutputSpec(const std::string& text, std::string& error) {
    const std::string_view t(text);
    OutputSpec spec;
    if (t == "json:stdout") return spec;
    if (t.starts_with("json:file:")) {
        spec.kind = OutputSpec::Kind::File;
        spec.path = std::string(t.substr(10));
        if (spec.path.empty()) {
            error = "--output json:file: needs a file name";
            return std::nullopt;
        }
        return spec;
    }
    const bool udp = t.starts_with("json:udp:");
    if (udp || t.starts_with("json:tcp:")) {
        spec.kind = udp ? OutputSpec::Kind::Udp : OutputSpec::Kind::Tcp;
        const std::string_view rest = t.substr(9);
        const std::size_t colon = rest.rfind(':');
        const auto port = colon == std::string_view::npos ? std::nullopt : ParsePort(rest.substr(colon + 1));
        if (colon == 0 || !port) {
            error = "--output " + text + ": needs HOST:PORT with a port from 1 to 65535";
            return std::nullopt;
        }
        spec.host = std::string(rest.substr(0, colon));
        // [::1]:PORT
        if (spec.host.size() > 2 && spec.host.front() == '[' && spec.host.back() == ']')
            spec.host = spec.host.substr(1, spec.host.size() - 2);
        spec.port = *port;
        return spec;
    }
    error = "--output: unknown destination " + text + " (json:stdout, json:file:PATH, json:udp:HOST:PORT or json:tcp:HOST:PORT)";
    return std::nullopt;
}

StreamSink::~StreamSink() {
    if (owned_) std::fclose(stream_);
}

void StreamSink::Send(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
}

void StreamSink::Flush() { std::fflush(stream_); }

UdpSink::UdpSink(const std::string& host, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!Resolve(host, port, SOCK_DGRAM, address, length)) return;
    fd_ = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A connected datagram socket: each send goes to the one destination.
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

UdpSink::~UdpSink() {
    if (fd_ >= 0) close(fd_);
}

void UdpSink::Send(std::string_view line) {
    std::string datagram(line);
    datagram += '\n';
    if (fd_ < 0 || send(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) ++dropped_;
}

TcpSink::TcpSink(std::string host, int port, Backoff backoff)
    : host_(std::move(host)), port_(port), backoff_(backoff), worker_([this] { Run(); }) {}

TcpSink::~TcpSink() {
    {
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void TcpSink::Send(std::string_view line) {
    {
        std::lock_guard lock(lock_);
        if (!connected_ || queue_.size() >= kMaxQueuedLines) {
            ++dropped_;
            return;
        }
        queue_.emplace_back(line).push_back('\n');
    }
    wake_.notify_one();
}

bool TcpSink::WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void TcpSink::Run() {
    int delayMs = backoff_.firstMs;
    std::unique_lock lock(lock_);
    while (!stop_) {
        lock.unlock();
        sockaddr_storage address{};
        socklen_t length = 0;
        int fd = -1;
        if (Resolve(host_, port_, SOCK_STREAM, address, length)) fd = ConnectWithin(address, length);
        lock.lock();
        if (fd < 0) {
            // The server is away: wait, longer each time, up to the limit.
            wake_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stop_; });
            delayMs = std::min(delayMs * 2, backoff_.maxMs);
            continue;
        }
        delayMs = backoff_.firstMs;
        connected_ = true;
        while (!stop_) {
            if (queue_.empty()) {
                wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) {
                    // Idle: a server that closed the connection shows as readable with nothing to read.
                    pollfd p{fd, POLLIN, 0};
                    char byte = 0;
                    if (poll(&p, 1, 0) > 0 && ((p.revents & (POLLHUP | POLLERR)) != 0 || recv(fd, &byte, 1, MSG_DONTWAIT) == 0)) {
                        break;
                    }
                    continue;
                }
            }
            std::string data;
            while (!queue_.empty()) {
                data += queue_.front();
                queue_.pop_front();
            }
            lock.unlock();
            const bool written = WriteAll(fd, data);
            lock.lock();
            if (!written) break;
        }
        connected_ = false;
        dropped_ += static_cast<std::int64_t>(queue_.size());
        queue_.clear();
        lock.unlock();
        close(fd);
        lock.lock();
    }
}

std::unique_ptr<LineSink> OpenSink(const OutputSpec& spec, std::string& error) {
    switch (spec.kind) {
        case OutputSpec::Kind::Stdout: return std::make_unique<StreamSink>(stdout, false);
        case OutputSpec::Kind::File: {
            std::FILE* f = std::fopen(spec.path.c_str(), "a");
            if (f == nullptr) {
                error = "--output: cannot open " + spec.path + " for appending";
                return nullptr;
            }
            return std::make_unique<StreamSink>(f, true);
        }
        case OutputSpec::Kind::Udp: {
            auto sink = std::make_unique<UdpSink>(spec.host, spec.port);
            if (!sink->Ok()) {
                error = "--output: cannot send to " + spec.host + ":" + std::to_string(spec.port);
                return nullptr;
            }
            return sink;
        }
        case OutputSpec::Kind::Tcp: return std::make_unique<TcpSink>(spec.host, spec.port);
    }
    return nullptr;
}

}  // namespace kavrik::outputs
