// Putting a new copy of a file in place of an installed one.
//
// On Linux a file in use can be replaced by renaming over it: the copy is written beside the
// target and renamed over it, so nothing ever waits for a restart and Deferred does not occur
// here. It stays in the result for the systems where a replacement has to wait.
#pragma once

#include <string>

namespace kavrik::setup {

enum class ReplaceResult { Copied, Deferred, Failed };

// Copies source over target, keeping the source's permission bits and last-write time.
ReplaceResult ReplaceFile(const std::string& source, const std::string& target);

}  // namespace kavrik::setup
