/*
 * Holds window rules kept apart from any widget: control ids mapped to display-option flags, the
 * gain arithmetic, and the manual search. ManualFolders builds the ordered list that ManualPath
 * then walks.
 */
#include "decoder_window_logic.h"

#include "decoder_window_layout.h"

namespace kavrik::window {

// DxAtlas, Squitters and Spectrum are not mapped to a flag, so they fall to the default and get
// null, as does any other id.
std::atomic<bool>* OptionFlag(protocol::DisplayOptions& o, int controlId) {
    switch (controlId) {
        case id::kSpdu: return &o.spdu;
        case id::kHex: return &o.hex;
        case id::kPream: return &o.pream;
        case id::kMpdu: return &o.mpdu;
        case id::kLpdu: return &o.lpdu;
        case id::kHfnpdu: return &o.hfnpdu;
        case id::kBdu: return &o.bdu;
        case id::kVerb: return &o.verb;
        case id::kLogToDisk: return &o.logToDisk;
        case id::kAirmasterLogs: return &o.airmasterLogs;
        default: return nullptr;
    }
}

float GainAfterSpin(float gain, int delta) {
    float g = gain - static_cast<float>(delta);
    // The negated test also turns NaN into 1. For example, gain 1 with delta +1 gives 0, which
    // becomes 1. Gain 100 with delta -1 gives 101, which is clamped to 100.
    if (!(g > 0.0f)) g = 1.0f;
    if (g > 100.0f) g = 100.0f;
    return g;
}

std::vector<std::filesystem::path> ManualFolders(const std::filesystem::path& currentFolder,
                                                 const std::filesystem::path& programFolder) {
    std::vector<std::filesystem::path> folders{currentFolder};
    if (!programFolder.empty()) {
        folders.push_back(programFolder);
        // lexically_normal folds the ".." without touching the disk, so /opt/k/bin becomes
        // /opt/k/share/kavrik.
        folders.push_back((programFolder / ".." / "share" / "kavrik").lexically_normal());
    }
    folders.emplace_back(KAVRIK_DOC_DIR);
    folders.emplace_back(KAVRIK_SOURCE_DOCS);
    return folders;
}

std::filesystem::path ManualPath(const std::vector<std::filesystem::path>& folders) {
    // The error_code overload makes an unreadable or missing folder count as no match instead of
    // throwing.
    std::error_code ec;
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        const auto path = folder / kManualName;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

}  // namespace kavrik::window
