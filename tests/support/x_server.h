// A private X server for a test: Xvfb on the first free display number, as it comes (it resets
// when its last client leaves). Started by the constructor; Display() is empty when Xvfb is not
// installed or did not start. Killed with the object unless stopped before.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace kavrik::testing {

class XServer {
public:
    XServer() {
        if (std::system("command -v Xvfb >/dev/null") != 0) return;
        int number[2];
        if (::pipe(number) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(number[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(number[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(number[1]);
        // The number ends with a line feed, which may come in a write of its own.
        std::string text;
        for (char c = 0; text.find('\n') == std::string::npos && ::read(number[0], &c, 1) == 1;) text += c;
        ::close(number[0]);
        if (pid_ > 0 && !text.empty()) display_.append(":").append(std::to_string(std::atoi(text.c_str())));
    }
    ~XServer() { End(SIGKILL); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty.
    const std::string& Display() const { return display_; }
    // Ends the server as a session would: every client loses its connection.
    void Stop() { End(SIGTERM); }

private:
    void End(int signal) {
        if (pid_ > 0 && ::kill(pid_, signal) == 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace kavrik::testing
