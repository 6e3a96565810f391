/*
 * Turns the step counters into percentage lines, printed only when the status changes to a
 * non-empty text.
 */
#include "setup/console_progress.h"

namespace kavrik::setup {

void ConsoleProgress::SetStatus(std::string_view text) {
    // An empty status is still stored, so the same text given again after an empty one is printed
    // again.
    if (text == status_) return;
    status_ = text;
    if (text.empty()) return;
    // With no range set, total_ is 0 and 100% is shown; 3 of 8 steps gives 300/8 = 37, truncated.
    const unsigned percent = total_ == 0 ? 100u : static_cast<unsigned>(100ull * done_ / total_);
    std::fprintf(out_, "[%3u%%] %.*s\n", percent, static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

}  // namespace kavrik::setup
