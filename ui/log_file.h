// Appending one entry to a log file: the file is opened for appending, written and closed again,
// so it is complete on disk between entries and other programs may read or write it meanwhile.
// Every line feed is stored as CR LF and the carriage returns that come right before it are
// dropped, so text with "\r\n" line ends is stored with single CR LF line ends. Other carriage
// returns are dropped too (the daily log) or kept as they stand (the Airmaster log).
//
// An entry is all or nothing: when the write comes up short (a full disk), the file is cut back
// to its size before the entry, so the next entry never follows a torn one. Entries written
// earlier are never touched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kavrik::ui {

enum class LoneCarriageReturns { Dropped, Kept };

// The text with every LF as CR LF and the CRs right before an LF left out; the other CRs are
// left out or kept as asked.
std::string ToDiskLineEnds(std::string_view text, LoneCarriageReturns lone = LoneCarriageReturns::Dropped);

// Appends the entry (creating the file, never its folder). False when the file could not be
// opened or written, with errno saying why and `problem` (when given) in a few words; nothing
// is reported here and the caller simply tries again next time.
//
// Only a regular file (links followed) is written: a FIFO, device, socket or directory in its
// place is left alone (errno 0, `problem` "a FIFO, not a file", ...), and the open never waits,
// so such a file cannot hold up the decoding nor the stop that has to join it.
bool AppendLogEntry(const std::filesystem::path& file, std::string_view text,
                    LoneCarriageReturns lone = LoneCarriageReturns::Dropped, std::string* problem = nullptr);

}  // namespace kavrik::ui
