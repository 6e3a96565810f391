// Fuzz target: the uninstaller's reading of setup.log over any bytes, with any names: whether
// it is a whole record, and what it reads out of it (the registry lines and the texts with
// names put in).
// Input: [section NUL key NUL] file bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "uninstall/record_text.h"
#include "uninstall/removal_steps.h"
#include "uninstall/uninstall_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = kavrik::fuzz::SplitInput(data, size, 2);
    const kavrik::uninstall::RecordText record(parts.back());
    (void)record.Complete();
    std::string section = "APPFILES";
    std::string key = "Application_Name";
    if (parts.size() == 3) {
        section = parts[0];
        key = parts[1];
    }
    for (const std::string& s : {section, std::string("COMMON"), std::string("")}) {
        (void)record.Lookup(s, key, "default");
        const std::size_t count = record.Count(s);
        for (std::size_t i = 0; i <= count && i < 64; ++i) (void)record.Line(s, i);
    }
    for (const auto line : record.Lines("REGENTRY")) (void)kavrik::uninstall::IsRemovableKeyLine(line);
    const std::string text = record.Lookup("COMMON", key, "");
    (void)kavrik::uninstall::ReplaceFirst(kavrik::uninstall::ReplaceFirst(text, "%1", section), "%2", key);
    (void)kavrik::uninstall::CutAfterLastSlash(text);
    return 0;
}
