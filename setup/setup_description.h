// Everything setup knows about the product it installs, built once at start from "Setup.ini"
// and the language file beside the setup program.
//
// Building defines the folder variables, reads the description's keys into variables, loads the
// language file (the expanded DefaultSetupLanguage + ".dat", else "English.dat") and its page
// texts, and decides which wizard pages are shown.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/special_folders.h"
#include "setup/ini_text.h"
#include "setup/install_record.h"
#include "setup/variable_table.h"
#include "setupsupport/os_version.h"

namespace kavrik::setup {

// What building needs to know about the machine.
struct SetupHost {
    std::string setupDir;  // folder of the setup program, without trailing "/"
    platform::SpecialFolders folders;
    setupsupport::OsVersion os;
};

// Wizard pages 0..11: 0 Select Language, 1 Welcome, 2 Licence, 3 Readme, 4 User Information,
// 5 Destination, 6 Program Folder, 7 Start Copying, 8 copying, 9 Finish, 10 unused,
// 11 after Finish.
inline constexpr int kPageCount = 12;
inline constexpr int kCopyingPage = 8;

struct FinishFlags {
    bool showReadmeBox = false;
    bool readmeBoxChecked = false;
    bool showAppBox = false;
    bool appBoxChecked = false;
};

class SetupDescription {
public:
    // Throws FileException(name, 2) when Setup.ini or the language file cannot be opened.
    static SetupDescription Build(const SetupHost& host);

    IniText setupIni;
    IniText languageFile;
    VariableTable variables;
    bool silentSetup = false;
    FinishFlags finish;
    std::array<bool, kPageCount> pages{};
    int firstPage = kCopyingPage;
    int currentPage = -1;
    bool viewReadme = false;
    bool runApplication = false;
    // A replacement waits for the next restart: set from the copying job, read when setup ends.
    bool rebootNeeded = false;
    // Made by the copying job; written by WriteRecord at the end of the program.
    std::unique_ptr<InstallRecord> record;

    // Starts the installation record for the copying job in the expanded AppDir, with the
    // expanded product name and the language file's uninstaller texts; disabled in a trial run.
    // A record made earlier in this run is written out first (which may throw).
    InstallRecord& CreateRecord(bool enabled);
    // Writes setup.log when a copying job made a record. Throws FileException(path, 5).
    void WriteRecord() const;

    // The user chose another language on the Select Language page: loads `language` + ".dat"
    // from SetupDir, makes it DefaultSetupLanguage and reads the texts of the enabled pages (not
    // the Select Language page's), of the progress page, of Exit Setup and, with the Finish page
    // enabled, both of its check boxes. A text the new file lacks keeps its earlier one. Throws
    // FileException(name, 2) when the file cannot be opened; nothing has changed then.
    void SwitchLanguage(const std::string& language);

    static constexpr const char* kSetupIniName = "Setup.ini";
    static constexpr const char* kDefaultLanguageFile = "English.dat";

private:
    void ReadIfNotEmpty(const IniText& file, std::string_view section, std::string_view key, std::string_view variable);
    void ReadLanguageSection(std::string_view section);
    void ReadPageKeysAndTexts();
    void ComputePages();
};

// Refuses a description setup cannot install from, before anything is made: one without a
// product name or an installation folder (a file of random bytes has neither), or whose folder
// names an unknown variable, one that refers to itself, or is no absolute path. Throws
// FileException("Setup.ini", 0, <what is wrong>).
void CheckDescription(const SetupDescription& description);

}  // namespace kavrik::setup
