/*
 * Holds what one uninstall run works on. The constructor joins the application folder with the
 * record file name, loads that record and reads the product name from its COMMON section, so the
 * four members must keep their declared order. Texts are looked up in the COMMON section on every
 * call. Error lines are collected under a mutex, so the removal job's thread can add them while
 * the window thread reads a copy.
 */
#include "uninstall/uninstall_model.h"

#include "setupsupport/paths.h"

namespace kavrik::uninstall {

std::string CutAfterLastSlash(std::string_view argument) {
    // rfind gives the last slash; without one the whole argument is kept.
    const auto slash = argument.rfind('/');
    // The slash itself stays, so "/a/b/c" gives "/a/b/".
    return std::string(slash == std::string_view::npos ? argument : argument.substr(0, slash + 1));
}

std::string ReplaceFirst(std::string_view text, std::string_view marker, std::string_view value) {
    std::string out(text);
    const auto at = out.find(marker);
    // Only the first match is replaced, and a text without the marker comes back unchanged.
    if (at != std::string::npos) out.replace(at, marker.size(), value);
    return out;
}

UninstallModel::UninstallModel(std::string appFolder)
    : appFolder_(std::move(appFolder)),
      recordPath_(setupsupport::JoinPath(appFolder_, kRecordFileName)),
      record_(RecordText::Load(recordPath_)),
      productName_(record_.Lookup("COMMON", text_key::kProductName, "")) {}

std::string UninstallModel::Text(std::string_view key) const { return record_.Lookup("COMMON", key, ""); }

std::string UninstallModel::TextWithProduct(std::string_view key) const { return ReplaceFirst(Text(key), "%1", productName_); }

void UninstallModel::AddError(std::string_view key, std::string_view path) { AddError(key, path, {}); }

// Builds the line piece by piece: key text "File not deleted", path "/opt/p/a" and reason "busy"
// give: File not deleted "/opt/p/a" (busy).
void UninstallModel::AddError(std::string_view key, std::string_view path, std::string_view reason) {
    std::string line = Text(key);
    line += " \"";
    line += path;
    line += '"';
    // An empty reason adds nothing, so the two-argument overload gives the line without brackets.
    if (!reason.empty()) {
        line += " (";
        line += reason;
        line += ')';
    }
    AddErrorLine(std::move(line));
}

void UninstallModel::AddErrorLine(std::string line) {
    std::lock_guard lock(errorsLock_);
    errors_.push_back(std::move(line));
}

std::vector<std::string> UninstallModel::Errors() const {
    std::lock_guard lock(errorsLock_);
    // Returns a copy taken under the lock, so the caller can go through it while the job keeps
    // adding lines.
    return errors_;
}

bool UninstallModel::HasErrors() const {
    std::lock_guard lock(errorsLock_);
    return !errors_.empty();
}

}  // namespace kavrik::uninstall
