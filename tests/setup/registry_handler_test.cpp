/*
 * Tests the handler that applies comma-separated registry records, "key,ROOT,path" and
 * "value,ROOT,path,name,type,data", entering keys into the install record's [REGENTRY] section and
 * reporting bad records as lines in the error list. By default a key is entered only when the
 * handler created it; SetMode(KeyRecording::EveryKey) enters keys that already existed too.
 * WriteProductRecord stores product values under a key built from company, product and version.
 */
#include "setup/registry_handler.h"

#include "handler_fixture.h"

namespace kavrik::setup {
namespace {

using platform::RegistryRoot;
using platform::RegistryValue;
using testing::HandlerTest;

class RegistryHandlerTest : public HandlerTest {
protected:
    // The base fixture is constructed first, so registry, record and errors exist when the handler
    // takes them.
    RegistryHandler handler{*registry, record, errors};
    // Reads a value from the one key these tests write to; nullopt when it is absent.
    std::optional<RegistryValue> Value(std::string_view name) {
        return registry->QueryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Demo", name);
    }
};

TEST_F(RegistryHandlerTest, KeyIsRecordedOnlyWhenCreated) {
    handler.Apply("key,HKLM,SOFTWARE\\Demo");
    EXPECT_TRUE(registry->KeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\Demo"));
    handler.Apply("key,HKCU,Software\\Demo\\Deeper");
    // Entries are newest first, and creating the deeper key with its missing parent gives one
    // entry, not two.
    EXPECT_EQ(Entries("REGENTRY"), (std::vector<std::string>{"HKCU,Software\\Demo\\Deeper", "HKLM,SOFTWARE\\Demo"}));

    // A second installation: the key exists, nothing is recorded; in EveryKey mode it is.
    InstallRecord second(dir / "app", true, "Demo", IniText());
    RegistryHandler again(*registry, second, errors);
    again.Apply("key,HKLM,SOFTWARE\\Demo");
    EXPECT_TRUE(testing::SectionEntries(second, "REGENTRY").empty());
    again.SetMode(KeyRecording::EveryKey);
    again.Apply("key,HKLM,SOFTWARE\\Demo");
    EXPECT_EQ(testing::SectionEntries(second, "REGENTRY"), (std::vector<std::string>{"HKLM,SOFTWARE\\Demo"}));
    EXPECT_TRUE(errors.lines().empty());
}

TEST_F(RegistryHandlerTest, ValueRecords) {
    handler.Apply("key,HKLM,SOFTWARE\\Demo");
    struct Case {
        std::string record;
        std::string name;
        std::optional<RegistryValue> value;
    };
    // Type d reads hex, 1F giving 31, and D stops at the first non-hex character, so 1fzz also
    // gives 31. Binary takes whitespace-separated hex bytes, 7 giving 0x07 and 1ff giving 0xff.
    // String types store text with a trailing zero. With only five fields, field 5 serves as type
    // and data.
    const Case cases[] = {
        {"value,HKLM,SOFTWARE\\Demo,Count,d,1F", "Count", RegistryValue::Dword(31)},
        {"value,HKLM,SOFTWARE\\Demo,Big,D,1fzz", "Big", RegistryValue::Dword(31)},
        {"value,HKLM,SOFTWARE\\Demo,Bytes,b,01 ff 7", "Bytes", RegistryValue::Binary("\x01\xff\x07")},
        {"value,HKLM,SOFTWARE\\Demo,Cut,Binary,\t1ff\r\n0  ", "Cut", RegistryValue::Binary(std::string("\xff\x00", 2))},
        {"value,HKLM,SOFTWARE\\Demo,Text,String,hello world", "Text", RegistryValue::Text("hello world", true)},
        {"value,HKLM,SOFTWARE\\Demo,Five,s", "Five", RegistryValue::Text("s", true)},  // field 5 again as data
        {"value,HKLM,SOFTWARE\\Demo,,s,x", "", std::nullopt},                          // empty name: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        handler.Apply(c.record);
        EXPECT_EQ(Value(c.name), c.value);
    }
    // Values never add [REGENTRY] entries, and an empty value name is dropped without an error
    // line.
    EXPECT_TRUE(errors.lines().empty());
    EXPECT_EQ(Entries("REGENTRY"), (std::vector<std::string>{"HKLM,SOFTWARE\\Demo"}));
}

// Roots and record types are case-sensitive. A value on a missing key fails without creating the
// key, an unknown type fails, and a doubled backslash fails key creation. A line without commas is
// reported as an invalid major key carrying its text.
TEST_F(RegistryHandlerTest, ProblemsGoToTheErrorList) {
    handler.Apply("key,HKLM,SOFTWARE\\Demo");
    handler.Apply("key,hklm,SOFTWARE\\Demo");
    handler.Apply("Key,HKLM,SOFTWARE\\Demo");
    handler.Apply("value,HKLM,SOFTWARE\\Missing,Count,d,1");
    handler.Apply("value,HKLM,SOFTWARE\\Demo,Odd,x,1");
    handler.Apply("key,HKLM,SOFTWARE\\\\Empty");
    handler.Apply("nonsense");
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{
                                  "Invalid major key:hklm",
                                  "Invalid record type(need key or value):Key",
                                  "Cannot create value:key='SOFTWARE\\Missing' value name='Count' value type='d' value='1'",
                                  "Cannot create value:key='SOFTWARE\\Demo' value name='Odd' value type='x' value='1'",
                                  "Cannot create key:SOFTWARE\\\\Empty",
                                  "Invalid major key:nonsense",
                              }));
    EXPECT_FALSE(registry->KeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\Missing"));
}

TEST_F(RegistryHandlerTest, ProductRecordAndUninstallRecords) {
    VariableTable v;
    v.Set("CompanyName", "Torvel");
    v.Set("ProductName", "Demo");
    v.Set("ProductVersion", "1.0");
    v.Set("AppDir", "/opt/Demo");
    // An empty program group leaves AppShortcutFolder unwritten rather than empty.
    v.Set("OutputProgramGroup", "");
    v.Set("SetupDir", "/media/cd");
    v.Set("AddRemoveProgramsDescription", "Demo, the program");
    handler.SetMode(KeyRecording::EveryKey);
    for (const char* r : kUninstallRecords) handler.Apply(ExpandVariables(r, v));
    handler.WriteProductRecord(v);

    const std::string product = "SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel\\Demo\\1.0";
    const auto text = [&](const std::string& key, std::string_view name) {
        const auto value = registry->QueryValue(RegistryRoot::LocalMachine, key, name);
        // "?" marks a value with no text form, "(none)" a missing one.
        return value ? value->AsText().value_or("?") : "(none)";
    };
    EXPECT_EQ(text(product, "AppDir"), "/opt/Demo");
    EXPECT_EQ(text(product, "AppShortcutFolder"), "(none)");
    EXPECT_EQ(text(product, "InstallSource"), "/media/cd");
    EXPECT_EQ(text(product, "InstallerVersion"), "1.3.1");
    const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";
    EXPECT_EQ(text(uninstall, "DisplayName"), "Demo");  // only the text before the comma
    EXPECT_EQ(text(uninstall, "UninstallString"), "\"/opt/Demo/uninstall\"");
    // In EveryKey mode the uninstall key comes first, then the product key with each parent, shown
    // newest first.
    EXPECT_EQ(Entries("REGENTRY"), (std::vector<std::string>{
                                       "HKLM," + product,
                                       "HKLM,SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel\\Demo",
                                       "HKLM,SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel",
                                       "HKLM," + uninstall,
                                   }));
}

}  // namespace
}  // namespace kavrik::setup
