// What the record handler tests share: a scratch folder, an in-memory registry, a record to
// look into, and stand-ins for the progress page and library registration.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/library_call.h"
#include "platform/sqlite_registry.h"
#include "setup/error_list.h"
#include "setup/install_record.h"
#include "setup/record_handler.h"
#include "temp_folder.h"

namespace kavrik::testing {

class SilentProgress final : public setup::Progress {
public:
    void SetRange(std::uint32_t total) override { range = total; }
    void Step() override { ++steps; }
    void SetStatus(std::string_view text) override { statuses.emplace_back(text); }
    std::uint32_t range = 0;
    std::uint32_t steps = 0;
    std::vector<std::string> statuses;
};

// Answers "found and called" for the paths in `exporting`, and remembers every call.
class FakeLibraries final : public platform::LibraryCaller {
public:
    bool CallExport(const std::string& path, const std::string& name) override {
        calls.push_back(path + ":" + name);
        for (const auto& p : exporting) {
            if (p == path) return true;
        }
        return false;
    }
    std::vector<std::string> exporting;
    std::vector<std::string> calls;
};

// The entries of one section of the record's text, most recent first.
inline std::vector<std::string> SectionEntries(const setup::InstallRecord& record, const std::string& section) {
    const std::string text = record.Text();
    std::vector<std::string> out;
    auto pos = text.find("[" + section + "]\r\n");
    if (pos == std::string::npos) return out;
    pos = text.find('\n', pos) + 1;
    while (pos < text.size() && text[pos] != '[') {
        const auto end = text.find("\r\n", pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

class HandlerTest : public ::testing::Test {
protected:
    TempFolder dir;
    std::unique_ptr<platform::SqliteRegistry> registry = platform::SqliteRegistry::OpenInMemory();
    setup::InstallRecord record{dir / "app", true, "Demo", setup::IniText()};
    setup::ErrorList errors{dir / "app"};
    SilentProgress progress;
    FakeLibraries libraries;

    std::vector<std::string> Entries(const std::string& section) const { return SectionEntries(record, section); }
};

}  // namespace kavrik::testing
