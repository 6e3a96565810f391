// Fuzz target: the uninstaller's reading of setup.log over any bytes, with any names.
// Input: [section NUL key NUL] file bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "uninstall/record_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = kavrik::fuzz::SplitInput(data, size, 2);
  const kavrik::uninstall::RecordText record(parts.back());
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
  return 0;
}
