// What one run of the uninstaller works on: the application folder, the installation record
// read from it, the product name, the texts the boxes show, and the list of what could not be
// removed (UninstallErrors).
//
// The model is made on the window thread. The removal job adds errors from its own thread, and
// the boxes read them after RemovalDone; the list is guarded so that either order is safe.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "uninstall/record_text.h"

namespace kavrik::uninstall {

// Keys of the record's [COMMON] section.
namespace text_key {
inline constexpr const char* kProductName = "Application_Name";
inline constexpr const char* kMainWindowTitle = "1001";
inline constexpr const char* kConfirmTitle = "1101";
inline constexpr const char* kConfirmQuestion = "1102";
inline constexpr const char* kProgressTitle = "1201";
inline constexpr const char* kProgressText = "1202";
inline constexpr const char* kClosingWithErrors = "1203";
inline constexpr const char* kClosingWithoutErrors = "1204";
inline constexpr const char* kSharedFileQuestion = "1302";
inline constexpr const char* kDetailsTitle = "1400";
inline constexpr const char* kDetailsUnused = "1401";
inline constexpr const char* kFolderNotRemoved = "1402";
inline constexpr const char* kFileNotDeleted = "1403";
}  // namespace text_key

inline constexpr const char* kRecordFileName = "setup.log";

// The argument cut directly after its last "/" (all of it when it has none): "/a/b/ " gives
// "/a/b/".
std::string CutAfterLastSlash(std::string_view argument);

// `text` with its first `marker` replaced by `value`; the value is inserted once and not
// searched again.
std::string ReplaceFirst(std::string_view text, std::string_view marker, std::string_view value);

class UninstallModel {
public:
    // Reads appFolder + "setup.log" ("/" put between only when the folder does not end with
    // one). Throws FileException when the record cannot be opened or is no complete record.
    explicit UninstallModel(std::string appFolder);

    const std::string& appFolder() const { return appFolder_; }
    const std::string& recordPath() const { return recordPath_; }
    const std::string& productName() const { return productName_; }
    const RecordText& record() const { return record_; }

    // The [COMMON] text of the key, escapes replaced; empty when missing.
    std::string Text(std::string_view key) const;
    // The same with its first "%1" replaced by the product name.
    std::string TextWithProduct(std::string_view key) const;

    // Adds text `key` + " \"" + path + "\"".
    void AddError(std::string_view key, std::string_view path);
    // The same followed by " (" + reason + ")" when there is a reason.
    void AddError(std::string_view key, std::string_view path, std::string_view reason);
    // Adds a line as it is (a failure that has no text of its own in the record).
    void AddErrorLine(std::string line);
    std::vector<std::string> Errors() const;
    bool HasErrors() const;

private:
    std::string appFolder_;
    std::string recordPath_;
    RecordText record_;
    std::string productName_;
    mutable std::mutex errorsLock_;
    std::vector<std::string> errors_;
};

}  // namespace kavrik::uninstall
