/*
 * Tests folder creation against a scratch folder. `FolderHandler::Apply` makes every missing level
 * of a folder and writes each level it made into the install record: under APPDIR by default, or
 * under APPFOLDERS once the record's category is System. Folders that already exist are never
 * recorded. `CreateFolderPath` reports on the last level only.
 */
#include "setup/folder_handler.h"

#include <filesystem>

#include "handler_fixture.h"

namespace kavrik::setup {
namespace {

using testing::HandlerTest;
namespace fs = std::filesystem;

class FolderHandlerTest : public HandlerTest {};

TEST_F(FolderHandlerTest, RecordsOnlyTheLevelsItCreates) {
    fs::create_directory(dir / "A");
    FolderHandler folders(record);
    folders.Apply(dir / "A/B/C");
    EXPECT_TRUE(fs::is_directory(dir / "A/B/C"));
    // "A" existed beforehand, so only the two levels made here are listed, the deepest one first.
    EXPECT_EQ(Entries("APPDIR"), (std::vector<std::string>{dir / "A/B/C", dir / "A/B"}));
}

TEST_F(FolderHandlerTest, OneCallFolderTrailingSlashAndExistingFolders) {
    FolderHandler folders(record);
    record.SetCategory(InstallCategory::System);
    // Only the text before the first comma names the folder, and the trailing slash is dropped, so
    // the entry recorded is ".../one".
    folders.Apply(dir / "one/,ignored,fields");
    folders.Apply(dir / "one");  // exists now: not recorded again, nothing else made
    // The scratch folder itself already exists, so this call records nothing.
    folders.Apply(dir.path());
    EXPECT_TRUE(fs::is_directory(dir / "one"));
    EXPECT_EQ(Entries("APPFOLDERS"), (std::vector<std::string>{dir / "one"}));
    EXPECT_TRUE(Entries("APPDIR").empty());
}

TEST_F(FolderHandlerTest, CreateFolderPathReportsOnlyTheLastLevel) {
    // Three levels are made, and the result is Created because the last level did not exist; the
    // trailing slash is accepted.
    EXPECT_EQ(CreateFolderPath(dir / "x/y/z/"), MakeFolderResult::Created);
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    EXPECT_EQ(CreateFolderPath(dir / "x/y"), MakeFolderResult::Existed);
    EXPECT_EQ(CreateFolderPath(""), MakeFolderResult::Failed);
    dir.Write("file", "x");
    EXPECT_EQ(CreateFolderPath(dir / "file"), MakeFolderResult::Failed);
    // A file in the way fails the call, both as the target and as a parent of it.
    EXPECT_EQ(CreateFolderPath(dir / "file/below"), MakeFolderResult::Failed);
}

}  // namespace
}  // namespace kavrik::setup
