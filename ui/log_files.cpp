#include "ui/log_files.h"

#include <cerrno>
#include <utility>

#include "ui/log_file.h"
#include "ui/log_names.h"

namespace kavrik::ui {

LogFiles::LogFiles(std::filesystem::path folder, const protocol::WallClock& clock, std::string airmasterLogPath, Failed failed)
    : folder_(std::move(folder)), clock_(clock), airmasterLogPath_(std::move(airmasterLogPath)), failed_(std::move(failed)) {}

std::filesystem::path LogFiles::DailyLogPath() const { return folder_ / DailyLogName(clock_.Utc()); }

std::filesystem::path LogFiles::AirmasterLogPath() const { return folder_ / AirmasterLogName(airmasterLogPath_, clock_.Utc()); }

void LogFiles::WriteDailyLog(std::string_view text) {
    // The copy holds at most kDailyEntryCharacters characters once carriage returns are left out.
    std::size_t kept = 0, end = 0;
    while (end < text.size() && kept < kDailyEntryCharacters) {
        if (text[end] != '\r') ++kept;
        ++end;
    }
    const std::filesystem::path path = DailyLogPath();
    if (std::string problem; !AppendLogEntry(path, text.substr(0, end), LoneCarriageReturns::Dropped, &problem) && failed_)
        failed_(Log::Daily, path, errno, problem);
}

// The message text as handed over: its own line ends are stored once, any other carriage return
// of the message stays.
void LogFiles::WriteAirmasterLog(std::string_view text) {
    const std::filesystem::path path = AirmasterLogPath();
    if (std::string problem; !AppendLogEntry(path, text, LoneCarriageReturns::Kept, &problem) && failed_)
        failed_(Log::Airmaster, path, errno, problem);
}

}  // namespace kavrik::ui
