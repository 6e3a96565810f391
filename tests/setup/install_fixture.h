// A product to install: Setup.ini, English.dat and setup.zip in a "media" folder, and a
// scratch home to install into. The package also holds "damaged.txt", whose data no longer
// match its CRC, for the descriptions that ask for it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "platform/special_folders.h"
#include "setup/setup_description.h"
#include "temp_folder.h"
#include "zip_builder.h"

namespace kavrik::testing {

// Holds 13 records in all: one application folder, three application files, one shared file, one
// system folder, four registry entries, one file type and two shortcuts. The "d" value "1F" is
// read as hex and ends up as 31.
inline constexpr const char* kDemoSetupIni =
    "[GENERAL_INFO]\r\n"
    "ProductName=Demo\r\n"
    "CompanyName=Torvel\r\n"
    "ProductVersion=1.0\r\n"
    "[SETUP_INFO]\r\n"
    "EnableUninstaller=Y\r\n"
    "AddRemoveProgramsDescription=Demo receiver\r\n"
    "SetupType=1\r\n"
    "DefaultInstallationPath=%ProgramFiles%/Torvel/Demo\r\n"
    "DefaultShortcutFolderName=Demo\r\n"
    "[APPLICATION_FOLDERS]\r\n"
    "%AppDir%/logfiles\r\n"
    "[APPLICATION_FILES]\r\n"
    "1,demo,%AppDir%/bin/demo\r\n"
    "1,uninstall,%AppDir%/uninstall,0,0\r\n"
    "1,readme.txt,%AppDir%/readme.txt,0,0\r\n"
    "[SHARED_FILES]\r\n"
    "1,libdemo.so,%CommonFiles%/Torvel/libdemo.so,4,1\r\n"
    "[SYSTEM_FOLDERS]\r\n"
    "%WinDir%/share/demo\r\n"
    "[REGISTRY_ENTRIES]\r\n"
    "key,HKCU,Software\\Torvel\\Demo\r\n"
    "value,HKCU,Software\\Torvel\\Demo,Path,s,%AppDir%\r\n"
    "value,HKCU,Software\\Torvel\\Demo,Count,d,1F\r\n"
    "value,HKCU,Software\\Torvel\\Demo,Bytes,b,01 ff 7\r\n"
    "[FILE_TYPES]\r\n"
    ".hfd,Demo.Log,HFDL log,%AppDir%/bin/demo,%AppDir%/demo.png,0\r\n"
    "[SHORTCUTS]\r\n"
    "s,%AppSCFolder%/Demo,%AppDir%/bin/demo,--gui,%AppDir%/demo.png,0,1,%AppDir%\r\n"
    "w,%AppSCFolder%/Website,https://example.org/demo\r\n";

// The uninstall dialog's two lines are plain records of their section.
inline constexpr const char* kDemoEnglish =
    "[UNINSTALL_DIALOG]\r\n"
    "Uninstall Demo\r\n"
    "Remove Demo and all of its parts?\r\n";

// The number of records in `kDemoSetupIni` listed above; a test that runs all of them expects this
// many progress steps.
inline constexpr std::size_t kDemoRecordCount = 13;

struct DemoProduct {
    TempFolder dir;
    std::string media = dir / "media";
    std::string home = dir / "home";

    DemoProduct() {
        std::filesystem::create_directories(media);
        std::filesystem::create_directories(home);
        dir.Write("media/Setup.ini", kDemoSetupIni);
        dir.Write("media/English.dat", kDemoEnglish);
        WriteZip(media + "/setup.zip", {{.name = "demo", .bytes = "#!/bin/sh\necho demo\n", .unixMode = 0755},
                                        {.name = "uninstall", .bytes = "#!/bin/sh\n", .unixMode = 0755},
                                        {.name = "README.TXT", .bytes = "Read me.\r\n"},
                                        {.name = "libdemo.so", .bytes = "not really a library"},
                                        {.name = "damaged.txt", .bytes = "DAMAGE-ME", .stored = true}});
        // "damaged.txt" is stored uncompressed, so its bytes appear verbatim in the archive.
        // Changing one of them leaves the archive readable but makes that entry fail its CRC.
        std::string zip = TempFolder::ReadFile(media + "/setup.zip");
        zip[zip.find("DAMAGE-ME")] = 'd';
        dir.Write("media/setup.zip", zip);
    }

    // Only HOME is set, so the special folders resolve under the scratch home, for example
    // ".local/opt" for program files.
    platform::Environment Env() const {
        platform::Environment env;
        env.variables["HOME"] = home;
        return env;
    }
    setup::SetupHost Host() const {
        return {media, platform::ResolveSpecialFolders(Env()),
                setupsupport::OsVersion(6, 1, 0, setupsupport::OsVersion::kPlatformLinux)};
    }
    // The text with the scratch folder's path written as "@ROOT@".
    std::string Portable(std::string text) const {
        // Each search resumes at the point of the last replacement. "@ROOT@" cannot contain the
        // path, so the loop ends.
        for (auto at = text.find(dir.path()); at != std::string::npos; at = text.find(dir.path(), at)) {
            text.replace(at, dir.path().size(), "@ROOT@");
        }
        return text;
    }
};

}  // namespace kavrik::testing
