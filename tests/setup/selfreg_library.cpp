// A shared library with the registration exports, for the self-registration tests.
// DllRegisterServer creates the file named by $KAVRIK_SELFREG_MARK; DllUnregisterServer
// crashes the process that calls it.
#include <cstdio>
#include <cstdlib>

extern "C" long DllRegisterServer() {
    const char* mark = std::getenv("KAVRIK_SELFREG_MARK");
    if (mark == nullptr) return 1;
    std::FILE* file = std::fopen(mark, "w");
    if (file == nullptr) return 1;
    std::fputs("registered\n", file);
    std::fclose(file);
    return 0;
}

extern "C" long DllUnregisterServer() { std::abort(); }
