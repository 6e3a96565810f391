// Fuzz target: the package reader over any bytes taken as setup.zip: open, locate entries by
// name, extract them (CRC checked) to a scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "setup/package_archive.h"
#include "setupsupport/file_exception.h"

namespace {

// A folder of its own for the run, removed (empty) when the process ends.
struct ScratchFolder {
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kavrik-zipfuzz-XXXXXX";
        if (mkdtemp(path.data()) == nullptr) std::abort();
    }
    ~ScratchFolder() { rmdir(path.c_str()); }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder scratch;
    const std::string& folder = scratch.path;
    const std::string zip = folder + "/setup.zip";
    const std::string out = folder + "/out";
    std::FILE* file = std::fopen(zip.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        kavrik::setup::PackageArchive package(zip);
        for (const char* name : {"a.txt", "BIN/DEMO", "missing"}) {
            if (package.Locate(name)) (void)package.Extract(out);
            unlink(out.c_str());
        }
    } catch (const kavrik::setupsupport::FileException&) {}
    unlink(zip.c_str());
    return 0;
}
