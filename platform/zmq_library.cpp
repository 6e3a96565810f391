#include "platform/zmq_library.h"

#include <algorithm>
#include <iterator>

#include "platform/dynamic_library.h"

namespace kavrik::platform {

namespace {

struct OpenedZmq {
    DynamicLibrary library{"libzmq.so.5"};
    ZmqLibrary functions;
    bool complete = false;

    OpenedZmq() {
        const bool found[] = {
            library.Resolve("zmq_ctx_new", functions.zmq_ctx_new),
            library.Resolve("zmq_ctx_term", functions.zmq_ctx_term),
            library.Resolve("zmq_socket", functions.zmq_socket),
            library.Resolve("zmq_setsockopt", functions.zmq_setsockopt),
            library.Resolve("zmq_getsockopt", functions.zmq_getsockopt),
            library.Resolve("zmq_bind", functions.zmq_bind),
            library.Resolve("zmq_send", functions.zmq_send),
            library.Resolve("zmq_close", functions.zmq_close),
            library.Resolve("zmq_errno", functions.zmq_errno),
            library.Resolve("zmq_strerror", functions.zmq_strerror),
        };
        complete = std::all_of(std::begin(found), std::end(found), [](bool f) { return f; });
    }
};

}  // namespace

const ZmqLibrary* OpenZmqLibrary(std::string& error) {
    // Made on the first call (thread-safe, as any function-local static) and never destroyed:
    // outputs come and go but the library stays, and closing it while static destructors run
    // at exit, in an order nobody chose, could take libzmq's code away from a socket still
    // being closed.
    static const OpenedZmq* const opened = new OpenedZmq();
    if (!opened->complete) {
        error = opened->library.Error();
        return nullptr;
    }
    return &opened->functions;
}

}  // namespace kavrik::platform
