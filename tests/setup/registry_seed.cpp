// Makes a fresh registry store with the standard keys at the path given, for the tests of the
// setup-registry command (which never creates one).
#include <cstdio>

#include "platform/sqlite_registry.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        kavrik::platform::SqliteRegistry::Open(argv[1]);
    } catch (const kavrik::platform::RegistryOpenError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
