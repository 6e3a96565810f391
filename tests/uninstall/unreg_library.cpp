// A shared library with an unregistration export for the uninstaller's tests: each call adds
// a line to the file named by $KAVRIK_UNREG_MARK.
#include <cstdio>
#include <cstdlib>

extern "C" long DllUnregisterServer() {
    const char* mark = std::getenv("KAVRIK_UNREG_MARK");
    if (mark == nullptr) return 1;
    std::FILE* file = std::fopen(mark, "a");
    if (file == nullptr) return 1;
    std::fputs("unregistered\n", file);
    std::fclose(file);
    return 0;
}
