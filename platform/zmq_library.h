// libzmq for the ZeroMQ output, opened on its first use. Linked, it would be mapped in every run
// with all it links in turn (libsodium, PGM, NORM, Kerberos), some 1.4 MB of resident pages that
// only a `json:zmq:` output ever touches.
#pragma once

#include <zmq.h>

#include <string>

namespace kavrik::platform {

// The functions the output calls, typed by zmq.h's own declarations.
struct ZmqLibrary {
    decltype(&::zmq_ctx_new) zmq_ctx_new = nullptr;
    decltype(&::zmq_ctx_term) zmq_ctx_term = nullptr;
    decltype(&::zmq_socket) zmq_socket = nullptr;
    decltype(&::zmq_setsockopt) zmq_setsockopt = nullptr;
    decltype(&::zmq_getsockopt) zmq_getsockopt = nullptr;
    decltype(&::zmq_bind) zmq_bind = nullptr;
    decltype(&::zmq_send) zmq_send = nullptr;
    decltype(&::zmq_close) zmq_close = nullptr;
    decltype(&::zmq_errno) zmq_errno = nullptr;
    decltype(&::zmq_strerror) zmq_strerror = nullptr;
};

// libzmq.so.5, opened by the first call and kept open to the end of the process; every later
// call gets the same table, or the same failure. Null, with `error` naming the library and
// saying why, when it cannot be opened or lacks one of the functions. Any thread.
const ZmqLibrary* OpenZmqLibrary(std::string& error);

}  // namespace kavrik::platform
