/*
 * Implements the JSON line destinations and the parsing of their --output specs. ParseOutputSpec
 * turns the text into an OutputSpec, and OpenSink builds the matching LineSink from it. Each sink
 * takes lines through Send, and the file and stdout sinks write a whole burst on Flush. Every
 * undelivered line goes through Drop, which keeps a count and the last reason, and through Fail,
 * which keeps the first fatal reason; both take reasonLock_. The TCP client and the TCP server
 * each run a worker thread that shares a queue with Send under lock_, so Send itself never waits
 * on the network.
 */
#include "json_outputs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "platform/zmq_library.h"

namespace kavrik::outputs {
namespace {

// from_chars must use up the whole text, and the value must be from 1 to 65535. So "5000" is
// accepted, while "5000x", "0", "65536" and an empty string all give nullopt.
std::optional<int> ParsePort(std::string_view text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
    return port;
}

// Resolves HOST (a name or a numeric address) for a socket of the given type. On failure, why
// in `error`.
bool Resolve(const std::string& host, int port, int type, sockaddr_storage& address, socklen_t& length, std::string& error,
             int flags = 0) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = type;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    // The port goes in as a decimal service string. Only the first result is used: memcpy copies
    // it into sockaddr_storage, which is large enough for any address family, and the other
    // results are never tried.
    const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0 || found == nullptr) {
        // EAI_SYSTEM means getaddrinfo left its reason in errno instead of in its own error code.
        error = "cannot resolve " + host + ": " + (status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status));
        return false;
    }
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Every queued line ends in exactly one '\n', so this counts whole lines; a tail left after a
// partial send has no newline and is not counted.
std::int64_t LineCount(std::string_view text) { return std::count(text.begin(), text.end(), '\n'); }

// A connected stream socket, or -1. Neither the connection nor a later write waits longer than
// kNetworkWaitMs: a host that does not answer, or a server that stops reading, must not hold the
// client's thread (the program waits for it when it ends).
constexpr int kNetworkWaitMs = 2000;

// The connect is non-blocking so it can be bounded. EINPROGRESS means wait up to kNetworkWaitMs
// for the socket to become writable, then read the real result from SO_ERROR. A poll that times
// out or fails is reported as ETIMEDOUT.
int ConnectWithin(const sockaddr_storage& address, socklen_t length, std::string& why) {
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why = "cannot make a socket: " + ErrnoText(errno);
        return -1;
    }
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    int error = connected ? 0 : errno;
    if (!connected && error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        socklen_t size = sizeof error;
        if (poll(&p, 1, kNetworkWaitMs) != 1) {
            error = ETIMEDOUT;
        } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            error = errno;
        }
        connected = error == 0;
    }
    if (!connected) {
        why = "cannot connect: " + ErrnoText(error);
        close(fd);
        return -1;
    }
    // Back to blocking so WriteAll can loop simply; SO_SNDTIMEO still limits each send. For
    // example, 2000 ms becomes {2 s, 0 µs}.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const timeval wait{kNetworkWaitMs / 1000, (kNetworkWaitMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    return fd;
}

}  // namespace

// name is everything after "json:", set before the kind is known, so error messages repeat the
// destination as given. Text without "json:" leaves name empty and ends at the unknown-destination
// error.
std::optional<OutputSpec> ParseOutputSpec(const std::string& text, std::string& error) {
    const std::string_view t(text);
    OutputSpec spec;
    if (t.starts_with("json:")) spec.name = std::string(t.substr(5));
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
    if (t.starts_with("json:zmq:")) {
        spec.kind = OutputSpec::Kind::Zmq;
        spec.endpoint = std::string(t.substr(9));
        if (spec.endpoint.find("://") == std::string::npos) {
            error = "--output " + text + ": needs an endpoint such as tcp://127.0.0.1:5501";
            return std::nullopt;
        }
        return spec;
    }
    struct Prefix {
        std::string_view text;
        OutputSpec::Kind kind;
    };
    // "json:tcp-listen:..." does not match "json:tcp:" because a '-' follows "tcp", so the order
    // of the table does not matter.
    static constexpr Prefix kNetwork[] = {{"json:udp:", OutputSpec::Kind::Udp},
                                          {"json:tcp:", OutputSpec::Kind::Tcp},
                                          {"json:tcp-listen:", OutputSpec::Kind::TcpListen}};
    for (const Prefix& prefix : kNetwork) {
        if (!t.starts_with(prefix.text)) continue;
        spec.kind = prefix.kind;
        const std::string_view rest = t.substr(prefix.text.size());
        // The last colon splits host from port, so IPv6 hosts work. For example, "[::1]:5000"
        // gives host "[::1]" and port 5000, and the brackets are stripped below. ":5000" (colon at
        // 0) and "host" (no colon) are both rejected.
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
    error = "--output: unknown destination " + text +
            " (json:stdout, json:file:PATH, json:udp:HOST:PORT, json:tcp:HOST:PORT, json:tcp-listen:HOST:PORT or "
            "json:zmq:ENDPOINT)";
    return std::nullopt;
}

std::string LineSink::DropReason() const {
    std::lock_guard lock(reasonLock_);
    return dropReason_;
}

std::string LineSink::Failure() const {
    std::lock_guard lock(reasonLock_);
    return failure_;
}

// A count of zero or less returns early, so an empty flush of a queue does not overwrite the last
// real reason. The count is atomic; the reason needs the mutex.
void LineSink::Drop(std::int64_t lines, std::string reason) {
    if (lines <= 0) return;
    {
        std::lock_guard lock(reasonLock_);
        dropReason_ = std::move(reason);
    }
    dropped_ += lines;
}

// Only the first failure is kept; later reasons are ignored.
void LineSink::Fail(std::string reason) {
    std::lock_guard lock(reasonLock_);
    if (failure_.empty()) failure_ = std::move(reason);
}

// Only buffers the line; nothing reaches the stream until Flush.
void StreamSink::Send(std::string_view line) {
    pending_.append(line).push_back('\n');
    ++pendingLines_;
}

void StreamSink::Flush() {
    if (pending_.empty()) return;
    // Once the destination has failed, each later burst is counted as dropped with the first
    // failure reason instead of being written.
    if (!Failure().empty()) {
        Drop(pendingLines_, Failure());
    } else if (std::fwrite(pending_.data(), 1, pending_.size(), stream_) != pending_.size() || std::fflush(stream_) != 0) {
        // A reader that went away ends the program quietly through the text, which shares the
        // stream; anything else is a failure of its own.
        const int error = errno;
        if (error != EPIPE) {
            const std::string reason = "cannot write standard output: " + ErrnoText(error);
            Drop(pendingLines_, reason);
            Fail(reason);
        }
    }
    // The buffer is emptied in every case, including EPIPE, so a burst is never retried.
    pending_.clear();
    pendingLines_ = 0;
}

// Writes what is still buffered before closing the descriptor it took in the constructor.
FileSink::~FileSink() {
    Flush();
    close(fd_);
}

void FileSink::Send(std::string_view line) {
    pending_.append(line).push_back('\n');
    ++pendingLines_;
}

void FileSink::Flush() {
    if (pending_.empty()) return;
    // After a failure nothing more is written; each burst just adds to the drop count.
    if (!Failure().empty()) {
        Drop(pendingLines_, Failure());
        pending_.clear();
        pendingLines_ = 0;
        return;
    }
    // Where the burst begins, to cut a partial write back to whole lines.
    const off_t start = lseek(fd_, 0, SEEK_END);
    std::size_t done = 0;
    int error = 0;
    while (done < pending_.size()) {
        const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 is treated as EIO, so the loop cannot spin without progress.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error != 0) {
        std::string reason = "cannot write " + path_ + ": " + ErrnoText(error);
        if (done > 0 && (start < 0 || ftruncate(fd_, start) != 0))
            reason += " (and cannot cut off the part written: " + ErrnoText(errno) + ")";
        Drop(pendingLines_, reason);
        Fail(reason);
    }
    pending_.clear();
    pendingLines_ = 0;
}

// On any failure fd_ stays -1, so Ok() is false and error_ holds the reason, which OpenSink
// reports.
UdpSink::UdpSink(const std::string& host, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!Resolve(host, port, SOCK_DGRAM, address, length, error_)) return;
    fd_ = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = "cannot make a socket: " + ErrnoText(errno);
        return;
    }
    // A connected datagram socket: each send goes to the one destination.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        error_ = "cannot send to " + host + ": " + ErrnoText(errno);
        close(fd_);
        fd_ = -1;
    }
}

UdpSink::~UdpSink() {
    if (fd_ >= 0) close(fd_);
}

// Each line is its own datagram, with its newline. MSG_DONTWAIT drops the line when the socket
// buffer is full instead of waiting, and MSG_NOSIGNAL avoids SIGPIPE.
void UdpSink::Send(std::string_view line) {
    std::string datagram(line);
    datagram += '\n';
    // A sink that did not open still accepts Send; each line is counted as dropped with the
    // opening error.
    if (fd_ < 0) {
        Drop(1, error_);
    } else if (send(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        Drop(1, ErrnoText(errno));
    }
}

// worker_ is declared last, so every other member is initialised before Run starts. away_ gives
// the drop reason for lines sent before the first connection.
TcpSink::TcpSink(std::string host, int port, Backoff backoff)
    : host_(std::move(host)), port_(port), backoff_(backoff), away_("not connected yet"), worker_([this] { Run(); }) {}

// stop_ is set under lock_, so the worker cannot check it and then miss the notify. The join can
// wait for a connect or send in progress, each bounded by kNetworkWaitMs.
TcpSink::~TcpSink() {
    {
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// Lines are not kept while disconnected; they are counted as dropped at once. The queue is capped
// at kMaxQueuedLines, so a slow server cannot grow memory without bound.
void TcpSink::Send(std::string_view line) {
    {
        std::lock_guard lock(lock_);
        if (!connected_) {
            Drop(1, "not connected (" + away_ + ")");
            return;
        }
        if (queue_.size() >= kMaxQueuedLines) {
            Drop(1, "the server takes the lines more slowly than they come");
            return;
        }
        queue_.emplace_back(line).push_back('\n');
    }
    // Notifying after the lock is released lets the worker take lock_ straight away.
    wake_.notify_one();
}

namespace {

// Writes all of `data`; on failure, why.
bool WriteAll(int fd, const std::string& data, std::string& why) {
    std::size_t done = 0;
    while (done < data.size()) {
        // The socket blocks with SO_SNDTIMEO, so a server that stops reading makes send fail after
        // about kNetworkWaitMs, and that ends the connection. A return of 0 counts as EIO.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = "cannot write: " + ErrnoText(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The loop resolves, connects, then serves the queue until the connection ends, and repeats until
// stop_. lock_ is released around resolve, connect, write and close, so Send is never held up by
// the network. The name is resolved again on each attempt, so one that resolves later still works.
void TcpSink::Run() {
    int delayMs = backoff_.firstMs;
    std::unique_lock lock(lock_);
    while (!stop_) {
        lock.unlock();
        sockaddr_storage address{};
        socklen_t length = 0;
        int fd = -1;
        std::string why;
        if (Resolve(host_, port_, SOCK_STREAM, address, length, why)) fd = ConnectWithin(address, length, why);
        lock.lock();
        if (fd < 0) {
            away_ = why;
            // The server is away: wait, longer each time, up to the limit.
            wake_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stop_; });
            // The delay doubles up to maxMs. With the default Backoff it goes 250, 500, 1000,
            // 2000, 4000, 8000, then stays at 8000.
            delayMs = std::min(delayMs * 2, backoff_.maxMs);
            continue;
        }
        const auto since = std::chrono::steady_clock::now();
        ++connections_;
        // connected_ changes only under lock_, and Send checks it under lock_, so queue_ only gets
        // lines while a connection is up.
        connected_ = true;
        why = "the server closed the connection";
        while (!stop_) {
            if (queue_.empty()) {
                // The 100 ms wait is how often an idle connection is checked for a close by the
                // server.
                wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) {
                    // Idle: a server that closed the connection shows as readable with nothing to read.
                    pollfd p{fd, POLLIN, 0};
                    char byte = 0;
                    // A zero timeout makes this only a peek. POLLHUP, POLLERR or a recv of 0 means
                    // the server has closed; a byte the server did send is read and discarded, and
                    // the connection is kept.
                    if (poll(&p, 1, 0) > 0 && ((p.revents & (POLLHUP | POLLERR)) != 0 || recv(fd, &byte, 1, MSG_DONTWAIT) == 0)) {
                        break;
                    }
                    continue;
                }
            }
            // The whole queue goes into one write, and the lock is released for it so Send can
            // keep queuing.
            std::string data;
            while (!queue_.empty()) {
                data += queue_.front();
                queue_.pop_front();
            }
            lock.unlock();
            const bool written = WriteAll(fd, data, why);
            lock.lock();
            if (!written) {
                // Every line of the batch is counted, including any part that send had already
                // taken.
                Drop(LineCount(data), why);
                break;
            }
        }
        connected_ = false;
        away_ = why;
        // Lines queued while the last write was in progress are dropped with the same reason.
        Drop(static_cast<std::int64_t>(queue_.size()), why);
        queue_.clear();
        lock.unlock();
        close(fd);
        lock.lock();
        // A connection that lasted is a server that works: the next one is tried at once and the
        // wait starts again from the beginning. One that ended at once is a server that is not
        // working yet: wait as if it had refused.
        if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(backoff_.stableMs)) {
            // For example, with the defaults, a connection that lasted 12 s resets the delay to
            // 250 ms and reconnects at once. One that lasted 1 s waits the current delay, which
            // then doubles.
            delayMs = backoff_.firstMs;
        } else {
            wake_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stop_; });
            delayMs = std::min(delayMs * 2, backoff_.maxMs);
        }
    }
}

TcpListenSink::TcpListenSink(const std::string& host, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!Resolve(host, port, SOCK_STREAM, address, length, error_, AI_PASSIVE)) return;
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = "cannot make a socket: " + ErrnoText(errno);
        return;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
        error_ = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ErrnoText(errno);
        close(fd);
        return;
    }
    // The eventfd lets Send interrupt the worker's poll when a client gets new data.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        error_ = "cannot make an event: " + ErrnoText(errno);
        close(fd);
        return;
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    // getsockname reads back the actual port, so a requested port 0 shows the one the system
    // chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    listener_ = fd;
    worker_ = std::thread([this] { Run(); });
}

// The worker exists only when the constructor succeeded. Wake cuts its poll short; without it
// stop_ would still be seen within the 1 s poll timeout. After the join, clients_ belongs to this
// thread alone.
TcpListenSink::~TcpListenSink() {
    if (worker_.joinable()) {
        stop_ = true;
        Wake();
        worker_.join();
    }
    for (const Client& c : clients_) close(c.fd);
    if (listener_ >= 0) close(listener_);
    if (wake_ >= 0) close(wake_);
}

int TcpListenSink::Clients() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(clients_.size());
}

// Adds one to the eventfd counter; Run reads it back to zero. The result is ignored because one
// pending wake is enough.
void TcpListenSink::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

// Each client has its own cap. With kMaxQueuedBytes = 1048576, a line that would push a client's
// pending bytes past that is dropped for that client only. So one Send can add one drop per
// lagging client. With no clients the line goes nowhere and is not counted.
void TcpListenSink::Send(std::string_view line) {
    bool any = false;
    {
        std::lock_guard lock(lock_);
        for (Client& c : clients_) {
            if (c.pending.size() + line.size() + 1 > kMaxQueuedBytes) {
                Drop(1, "client " + c.peer + " does not read");
                continue;
            }
            c.pending.append(line).push_back('\n');
            any = true;
        }
    }
    if (any) Wake();
}

namespace {

// Gives "address:port" for IPv4 and "[address]:port" for anything else, which is treated as IPv6.
std::string PeerText(const sockaddr_storage& a) {
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
        return std::string(host) + ":" + std::to_string(port);
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    std::string text = "[";
    text += host;
    text += "]:";
    text += std::to_string(port);
    return text;
}

}  // namespace

// The poll list is rebuilt on every pass: slot 0 is the listener, slot 1 the eventfd, then one
// slot per client in list order. POLLOUT is asked for only when a client has pending bytes. lock_
// is released during poll so Send can queue.
void TcpListenSink::Run() {
    std::vector<pollfd> polls;
    while (!stop_) {
        polls.clear();
        polls.push_back({listener_, POLLIN, 0});
        polls.push_back({wake_, POLLIN, 0});
        {
            std::lock_guard lock(lock_);
            for (const Client& c : clients_)
                polls.push_back({c.fd, static_cast<short>(POLLIN | (c.pending.empty() ? 0 : POLLOUT)), 0});
        }
        // A poll error other than EINTR ends the worker loop; the clients are closed only in the
        // destructor.
        if (poll(polls.data(), polls.size(), 1000) < 0 && errno != EINTR) break;
        if ((polls[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(wake_, &count, sizeof count);
        }
        std::lock_guard lock(lock_);
        // The clients polled are the first ones of the list: new ones are only added below.
        auto it = clients_.begin();
        for (std::size_t i = 2; i < polls.size() && it != clients_.end(); ++i) {
            Client& c = *it;
            std::string why;
            if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[256];
                // Up to 256 bytes are read and thrown away, just to find out whether the client
                // has closed.
                const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                // What a client says is ignored; its end is not.
                if (n == 0) why = "client " + c.peer + " went away";
                if (n < 0 && errno != EAGAIN && errno != EINTR) why = "client " + c.peer + ": " + ErrnoText(errno);
            }
            if (why.empty() && !c.pending.empty()) {
                // Sends what the socket will take now and erases that prefix. The rest, possibly
                // half a line, waits for the next POLLOUT.
                const ssize_t n = send(c.fd, c.pending.data(), c.pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0) {
                    c.pending.erase(0, static_cast<std::size_t>(n));
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    why = "client " + c.peer + ": " + ErrnoText(errno);
                }
            }
            if (why.empty()) {
                ++it;
                continue;
            }
            // Whole lines it did not get are counted; a partial one was not whole to begin with.
            Drop(LineCount(c.pending), why);
            close(c.fd);
            // std::list erase returns the next client and leaves the others' positions valid, so
            // the walk stays in step with the poll slots.
            it = clients_.erase(it);
        }
        if ((polls[0].revents & POLLIN) != 0) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            // At most one client is accepted per pass. It starts with empty pending, so it gets
            // lines from the next Send on.
            const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) clients_.push_back(Client{fd, PeerText(peer), {}});
        }
    }
}

// On any failure socket_ stays null, so Ok() is false. A context that was created is still ended
// in the destructor.
ZmqSink::ZmqSink(const std::string& endpoint) {
    std::string unavailable;
    zmq_ = platform::OpenZmqLibrary(unavailable);
    if (zmq_ == nullptr) {
        error_ = "cannot publish on " + endpoint + ": " + unavailable;
        return;
    }
    context_ = zmq_->zmq_ctx_new();
    if (context_ == nullptr) {
        error_ = "cannot start ZeroMQ: " + ErrnoText(errno);
        return;
    }
    void* socket = zmq_->zmq_socket(context_, ZMQ_PUB);
    // LINGER 0 lets close and term return at once, without waiting for unsent messages.
    const int hwm = kHighWaterMark, linger = 0, nodrop = 1;
    // Without NODROP a full subscriber queue loses lines unseen; with it the send says so.
    if (socket == nullptr || zmq_->zmq_setsockopt(socket, ZMQ_SNDHWM, &hwm, sizeof hwm) != 0 ||
        zmq_->zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger) != 0 ||
        zmq_->zmq_setsockopt(socket, ZMQ_XPUB_NODROP, &nodrop, sizeof nodrop) != 0 ||
        zmq_->zmq_bind(socket, endpoint.c_str()) != 0) {
        error_ = "cannot publish on " + endpoint + ": " + zmq_->zmq_strerror(zmq_->zmq_errno());
        if (socket != nullptr) zmq_->zmq_close(socket);
        return;
    }
    socket_ = socket;
    char bound[256] = {};
    // The size leaves one byte of the zero-filled buffer free, so bound is always terminated. If
    // the query fails, endpoint_ is the text as given.
    std::size_t size = sizeof bound - 1;
    endpoint_ = zmq_->zmq_getsockopt(socket, ZMQ_LAST_ENDPOINT, bound, &size) == 0 ? bound : endpoint;
}

ZmqSink::~ZmqSink() {
    if (socket_ != nullptr) zmq_->zmq_close(socket_);
    if (context_ != nullptr) zmq_->zmq_ctx_term(context_);
}

// No newline is added: each message is one line.
void ZmqSink::Send(std::string_view line) {
    if (socket_ == nullptr) {
        Drop(1, error_);
    } else if (zmq_->zmq_send(socket_, line.data(), line.size(), ZMQ_DONTWAIT) < 0) {
        const int error = zmq_->zmq_errno();
        // With XPUB_NODROP set, a full subscriber queue shows as EAGAIN here.
        Drop(1, error == EAGAIN ? "a subscriber's queue is full" : zmq_->zmq_strerror(error));
    }
}

std::unique_ptr<LineSink> OpenSink(const OutputSpec& spec, std::string& error, std::string* warning) {
    // For example, name "udp:h:9" gives the prefix "--output json:udp:h:9: ".
    const std::string prefix = "--output json:" + spec.name + ": ";
    switch (spec.kind) {
        case OutputSpec::Kind::Stdout: return std::make_unique<StreamSink>(stdout);
        case OutputSpec::Kind::File: {
            // The file is created if missing and always appended to, never truncated; 0644 is
            // still reduced by the umask.
            const int fd = open(spec.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) {
                error = prefix + "cannot open " + spec.path + " for appending: " + ErrnoText(errno);
                return nullptr;
            }
            return std::make_unique<FileSink>(fd, spec.path);
        }
        case OutputSpec::Kind::Udp: {
            auto sink = std::make_unique<UdpSink>(spec.host, spec.port);
            if (!sink->Ok()) {
                error = prefix + sink->Error();
                return nullptr;
            }
            return sink;
        }
        case OutputSpec::Kind::Tcp: {
            // A name that does not resolve now may later (the network comes up after us): the
            // client keeps trying, and the user hears of it at once.
            sockaddr_storage address{};
            socklen_t length = 0;
            std::string why;
            // This resolve only decides whether to warn; the sink is returned either way and its
            // worker resolves again on every attempt.
            if (!Resolve(spec.host, spec.port, SOCK_STREAM, address, length, why) && warning != nullptr)
                *warning = "JSON lines for " + spec.name + " are dropped until it resolves: " + why;
            return std::make_unique<TcpSink>(spec.host, spec.port);
        }
        case OutputSpec::Kind::TcpListen: {
            auto sink = std::make_unique<TcpListenSink>(spec.host, spec.port);
            if (!sink->Ok()) {
                error = prefix + sink->Error();
                return nullptr;
            }
            return sink;
        }
        case OutputSpec::Kind::Zmq: {
            auto sink = std::make_unique<ZmqSink>(spec.endpoint);
            if (!sink->Ok()) {
                error = prefix + sink->Error();
                return nullptr;
            }
            return sink;
        }
    }
    return nullptr;
}

}  // namespace kavrik::outputs
