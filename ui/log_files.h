// The decoder's log files: the daily log (a copy of the flushed text, and every complete system
// table) and the Airmaster log (one entry per ACARS message). Names come from the UTC date of
// the wall clock at each write, so a new file begins at midnight UTC; the Airmaster log goes to
// the configured path instead when one is set (the "[A..." line of configs/kavrik.ini).
//
// Files are named below `folder` (the program's working folder). The "logfiles" folder is not
// created: without it nothing is logged. A failed write is dropped, handed to the `failed`
// callback (which decides whether and how to report it) and the next write tries again. The
// decoder checks the options ("Log to Disk", "Airmaster Logs") before calling.
//
// Threads: the capture thread only (all decoding runs there). The clock must outlive the object.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/ports.h"
#include "protocol/wall_clock.h"

namespace kavrik::ui {

class LogFiles final : public protocol::LogPort {
public:
    // Characters of frame text one daily log entry takes, carriage returns not counted.
    static constexpr std::size_t kDailyEntryCharacters = 9999;

    enum class Log { Daily, Airmaster };
    // Called on the writing thread with the file, the errno (0 for a file that is no regular
    // file) and what went wrong in a few words, for each failed write.
    using Failed = std::function<void(Log, const std::filesystem::path&, int error, const std::string& problem)>;

    LogFiles(std::filesystem::path folder, const protocol::WallClock& clock, std::string airmasterLogPath, Failed failed = {});

    void WriteDailyLog(std::string_view text) override;
    void WriteAirmasterLog(std::string_view text) override;

    // Where the next entry of each log would go.
    std::filesystem::path DailyLogPath() const;
    std::filesystem::path AirmasterLogPath() const;

private:
    std::filesystem::path folder_;
    const protocol::WallClock& clock_;
    std::string airmasterLogPath_;
    Failed failed_;
};

}  // namespace kavrik::ui
