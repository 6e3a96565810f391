/*
 * Holds the main window's control table as a constant array and hands it out as a read-only span.
 * Because the array has static storage, the span stays valid for the whole run. Callers see the
 * entries in exactly the order written here.
 */
#include "decoder_window_layout.h"

#include <array>

namespace kavrik::window {

namespace {

using K = ControlKind;

// Each entry gives id, kind, caption, then x, y, width and height in dialog units. The right edges
// reach at most 445 (Gain is 434 + 11; the list is 395 + 50). The bottom edges reach at most 273
// (Text is 109 + 164; Help is 259 + 14). Both stay inside the 452 by 280 window. The Options group
// spans 334 to 445 across and 55 to 114 down, and its five boxes lie within it.
constexpr std::array kControls = {
    ControlSpec{id::kDisplay, K::Display, "", 7, 1, 423, 48},
    ControlSpec{id::kGain, K::Spin, "", 434, 1, 11, 47},
    ControlSpec{id::kDetails, K::DetailsLine, "", 7, 60, 322, 12},
    ControlSpec{id::kSquitterLine, K::SummaryLine, "", 7, 75, 322, 10},
    ControlSpec{id::kStatus, K::StatusLine, "Listening", 7, 89, 322, 10},
    ControlSpec{id::kText, K::TextBox, "", 7, 109, 322, 164},
    ControlSpec{0, K::Group, "Options", 334, 55, 111, 59},
    ControlSpec{id::kLogToDisk, K::CheckBox, "Log to Disk", 338, 67, 51, 10},
    ControlSpec{id::kDxAtlas, K::CheckBox, "DxAtlas", 398, 67, 41, 10},
    ControlSpec{id::kAirmasterLogs, K::CheckBox, "Airmaster Logs", 338, 78, 65, 10},
    ControlSpec{id::kSquitters, K::CheckBox, "Squitters", 338, 89, 45, 10},
    ControlSpec{id::kSpectrum, K::CheckBox, "Spectrum", 338, 100, 47, 10},
    ControlSpec{0, K::Group, "Display", 335, 123, 55, 115},
    ControlSpec{id::kPream, K::CheckBox, "PREAM", 343, 138, 39, 10},
    ControlSpec{id::kSpdu, K::CheckBox, "SPDU ", 343, 149, 36, 10},
    ControlSpec{id::kMpdu, K::CheckBox, "MPDU", 343, 160, 35, 10},
    ControlSpec{id::kLpdu, K::CheckBox, "LPDU", 343, 171, 33, 10},
    ControlSpec{id::kBdu, K::CheckBox, "BDU", 343, 182, 30, 10},
    ControlSpec{id::kHfnpdu, K::CheckBox, "HFNPDU", 343, 193, 43, 10},
    ControlSpec{id::kHex, K::CheckBox, "HEX", 343, 204, 29, 10},
    ControlSpec{id::kVerb, K::CheckBox, "VERB", 343, 215, 35, 10},
    ControlSpec{0, K::Label, "Aircraft Data", 401, 119, 44, 9},
    ControlSpec{id::kAircraftList, K::List, "", 395, 131, 50, 107},
    ControlSpec{id::kClear, K::Button, "Clear", 335, 241, 50, 14},
    ControlSpec{id::kDelete, K::Button, "Delete", 395, 241, 50, 14},
    ControlSpec{id::kHelp, K::Button, "&Help", 336, 259, 50, 14},
    ControlSpec{id::kExit, K::Button, "Exit", 395, 259, 50, 14},
};

}  // namespace

// The array converts implicitly to a span over all 27 entries without copying them.
std::span<const ControlSpec> DecoderWindowControls() { return kControls; }

}  // namespace kavrik::window
