/*
 * CopyFileOver's success becomes Copied and its failure becomes Failed; Deferred is never returned
 * here.
 */
#include "setup/replace_file.h"

#include "platform/pending_file.h"

namespace kavrik::setup {

ReplaceResult ReplaceFile(const std::string& source, const std::string& target) {
    return platform::CopyFileOver(source, target) ? ReplaceResult::Copied : ReplaceResult::Failed;
}

}  // namespace kavrik::setup
