// What the copying job shows while it runs, and the one operation of its record handlers.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavrik::setup {

// The progress page's bar and status text (a console line in the console run). Called from
// the copying job's thread only.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetRange(std::uint32_t total) = 0;  // the bar runs from 0 to total, step 1
    virtual void Step() = 0;
    virtual void SetStatus(std::string_view text) = 0;
};

// Applies one record of a Setup.ini section; the text has its variables expanded already.
// Problems are skipped or collected, never thrown, except where a handler says otherwise.
class RecordHandler {
public:
    virtual ~RecordHandler() = default;
    virtual void Apply(std::string_view record) = 0;
};

}  // namespace kavrik::setup
