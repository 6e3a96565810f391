// The copying job's progress as lines on an output stream: "[ 40%] <status>" whenever the
// status text changes to a non-empty one.
#pragma once

#include <cstdio>
#include <string>

#include "setup/record_handler.h"

namespace kavrik::setup {

class ConsoleProgress final : public Progress {
public:
    explicit ConsoleProgress(std::FILE* out) : out_(out) {}
    void SetRange(std::uint32_t total) override { total_ = total; }
    void Step() override { ++done_; }
    void SetStatus(std::string_view text) override;

private:
    std::FILE* out_;
    std::uint32_t total_ = 0;
    std::uint32_t done_ = 0;
    std::string status_;
};

}  // namespace kavrik::setup
