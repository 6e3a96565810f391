// The main window's template: every control with its id, kind, caption and place in dialog
// units, in tab order. Ids become the widgets' object names ("1002"), so tests and the window
// find a control by its id.
#pragma once

#include <span>

namespace kavrik::window {

inline constexpr int kDecoderWindowWidth = 452;  // dialog units
inline constexpr int kDecoderWindowHeight = 280;
inline constexpr const char* kDecoderWindowCaption = "KAVRIK 635-3 HFDL Decoder";

enum class ControlKind { Display, Spin, DetailsLine, SummaryLine, StatusLine, TextBox, Group, CheckBox, Label, List, Button };

struct ControlSpec {
    int id;  // 0 for the group boxes and the label, which have none
    ControlKind kind;
    const char* caption;
    int x, y, w, h;
};

namespace id {
inline constexpr int kExit = 1;
inline constexpr int kText = 1002;
inline constexpr int kSpdu = 1003;
inline constexpr int kHex = 1004;
inline constexpr int kPream = 1005;
inline constexpr int kClear = 1006;
inline constexpr int kMpdu = 1007;
inline constexpr int kLpdu = 1008;
inline constexpr int kHfnpdu = 1009;
inline constexpr int kAircraftList = 1012;
inline constexpr int kStatus = 1014;
inline constexpr int kBdu = 1016;
inline constexpr int kVerb = 1017;
inline constexpr int kSquitterLine = 1018;
inline constexpr int kLogToDisk = 1019;
inline constexpr int kDxAtlas = 1020;
inline constexpr int kDelete = 1021;
inline constexpr int kSquitters = 1023;
inline constexpr int kSpectrum = 1031;
inline constexpr int kGain = 1033;
inline constexpr int kDisplay = 1036;
inline constexpr int kDetails = 1037;
inline constexpr int kAirmasterLogs = 1038;
inline constexpr int kHelp = 57670;
}  // namespace id

std::span<const ControlSpec> DecoderWindowControls();

}  // namespace kavrik::window
