#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace kavrik::platform {

namespace {

// dlerror() is per thread and cleared by reading it; never null after a failed call, but the
// fallback keeps a message whole if it were.
std::string LoaderError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "no reason given";
}

}  // namespace

DynamicLibrary::DynamicLibrary(const std::string& name) : name_(name) {
    // Local: the symbols stay out of the global namespace, where they could stand in for a
    // library that something else loads.
    handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) error_ = name + " could not be loaded (" + LoaderError() + ")";
}

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

void* DynamicLibrary::Find(const char* symbol) {
    if (handle_ == nullptr) return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, symbol);
    // A function's address is never null; a null one is a symbol that is not there.
    if (address == nullptr) error_ = name_ + " has no " + symbol + " (" + LoaderError() + ")";
    return address;
}

}  // namespace kavrik::platform
