// A shared library opened at run time rather than linked. Whatever a program links is mapped,
// with everything it links in turn, at every start; a library only some runs need (a network
// output, the sound card) is opened on the first use instead, and a run that never gets there
// does not carry it. Closed again when the handle goes.
#pragma once

#include <string>

namespace kavrik::platform {

class DynamicLibrary {
public:
    // `name` as the dynamic linker looks it up: a soname such as "libzmq.so.5" (its search
    // path), or a path. Every symbol is bound now, so a library that is there but broken fails
    // here and not at some later call.
    explicit DynamicLibrary(const std::string& name);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // Why the library, or the latest symbol that was asked for and not found, could not be had,
    // naming it; empty while nothing failed.
    const std::string& Error() const { return error_; }

    // Sets `function` to the library's function `symbol`, typed as the caller declares it
    // (decltype of the function in the library's own header). False, leaving it null, when the
    // library is not loaded or has no such symbol.
    template <typename Function>
    bool Resolve(const char* symbol, Function*& function) {
        function = reinterpret_cast<Function*>(Find(symbol));
        return function != nullptr;
    }

private:
    void* Find(const char* symbol);

    std::string name_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace kavrik::platform
