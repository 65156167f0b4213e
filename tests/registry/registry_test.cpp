/*
 * Exercises the file-backed registry store through Registry and its text format through
 * parseRegistryText and formatRegistryText. Each fixture test gets its own temporary root folder,
 * where the store keeps registry.reg; the tests read and write that file directly to check the
 * exact text and to act as another program editing it. Many tests open a second Registry on the
 * same root, so a passing check shows the value came back from the file and not from the first
 * object's memory. Damaged or oversized files must be renamed aside with a numbered suffix, and a
 * failed write must leave the previous file as it was.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/registry/registry.h"
#include "platform/registry/registry_file.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Every test gets a fresh folder from mkdtemp, and TearDown removes it with everything the store
// left there, including any renamed damaged copies.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/regtest-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place and returns tmpl itself, so the result is
        // copied into root before the local array goes out of scope.
        root = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(root); }

    // Reads the whole file in binary mode so that line endings are compared as stored; when the
    // file does not exist nothing is inserted and the result is the empty string.
    std::string fileText() const {
        std::ifstream in(root + "/registry.reg", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Plays the part of another tool writing the file: binary mode keeps any \r\n exactly as
    // given, which ReadsWhatOtherToolsWrite relies on.
    void writeFile(const std::string& text) const {
        std::ofstream out(root + "/registry.reg", std::ios::binary);
        out << text;
    }

    std::string root;
};

TEST_F(RegistryTest, ValuesOfEveryTypeSurviveTheFile) {
    struct Case {
        const char* name;
        RegValue value;
        const char* line;  // the line the file must hold (empty: not checked)
    };
    // Numbers appear as lowercase hex, so 1024 is expected as dword:00000400 and 0xFFFFFFFF as
    // ffffffff; a dword value holding only two bytes is expected as raw hex(4) rather than the
    // dword: form.
    const Case cases[] = {
        {"xres", makeDwordValue(1024), "\"xres\"=dword:00000400"},
        {"neg", makeDwordValue(0xFFFFFFFFu), "\"neg\"=dword:ffffffff"},
        {"", makeStringValue("default"), "@=\"default\""},
        {"quote\"and\\slash", makeStringValue("C:\\Program Files\\\"x\""),
         "\"quote\\\"and\\\\slash\"=\"C:\\\\Program Files\\\\\\\"x\\\"\""},
        {"empty", makeStringValue(""), "\"empty\"=\"\""},
        {"hungarian", makeStringValue("BE\xC1" "LL\xCDT\xC1SOK"), "\"hungarian\"=\"BE\xC1LL\xCDT\xC1SOK\""},
        {"blob", RegValue{kRegBinary, {0x00, 0xFF, 0x10}}, "\"blob\"=hex:00,ff,10"},
        {"emptyblob", RegValue{kRegBinary, {}}, "\"emptyblob\"=hex:"},
        {"expand", makeStringValue("%SystemRoot%\\x", kRegExpandSz), ""},
        {"multi", RegValue{kRegMultiSz, {'a', 0, 0, 'b', 0, 0}}, "\"multi\"=hex(7):61,00,00,62,00,00"},
        {"newline", makeStringValue("two\nlines"), ""},        // cannot be a quoted line
        {"unterminated", RegValue{kRegSz, {'a', 'b'}}, ""},   // kept exactly as set
        {"shortdword", RegValue{kRegDword, {1, 2}}, "\"shortdword\"=hex(4):01,02"},
        {"odd type", RegValue{0x20, {7}}, "\"odd type\"=hex(20):07"},
        {"long", RegValue{kRegBinary, std::vector<uint8_t>(100, 0xAB)}, ""},
    };
    {
        // The writing object lives only inside this block, so everything checked below has to come
        // from the file through the fresh object.
        Registry reg(root);
        ASSERT_EQ(reg.createKey(RegRoot::LocalMachine, "Software\\Pirkel"), RegStatus::Ok);
        for (const auto& c : cases) {
            ASSERT_EQ(reg.setValue(RegRoot::LocalMachine, "Software\\Pirkel", c.name, c.value), RegStatus::Ok) << c.name;
        }
    }
    std::string text = fileText();
    // rfind with start 0 matches only at offset 0, so this checks that the file begins with the
    // header followed by a bare \n, not \r\n.
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Pirkel]\n"), std::string::npos) << text;
    Registry fresh(root);
    for (const auto& c : cases) {
        if (*c.line) {
            // Wrapping the expected line in newlines makes it match a whole line and not part of a
            // longer one; cases with an empty line are skipped here and only compared by value.
            EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << c.line << "\n" << text;
        }
        RegValue back;
        // The key is spelled in a different case from the one it was created with, so this lookup
        // also depends on names being compared without case.
        ASSERT_EQ(fresh.queryValue(RegRoot::LocalMachine, "SOFTWARE\\pirkel", c.name, back), RegStatus::Ok) << c.name;
        EXPECT_EQ(back.type, c.value.type) << c.name;
        EXPECT_EQ(back.data, c.value.data) << c.name;
    }
    std::vector<std::string> names;
    ASSERT_EQ(fresh.enumValues(RegRoot::LocalMachine, "Software\\Pirkel", names), RegStatus::Ok);
    ASSERT_EQ(names.size(), std::size(cases));
    // Names are expected in the order setValue first added them, which is the order of cases.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], cases[i].name) << "values keep their stored order";
}

// The created flag turns true only when createKey actually made the key; the second spelling finds
// the existing one. Writing COUNT after Count replaces the value's data, 6 is read back, but the
// stored name keeps the first spelling.
TEST_F(RegistryTest, KeysCompareWithoutCaseAndKeepTheirCase) {
    Registry reg(root);
    bool created = false;
    ASSERT_EQ(reg.createKey(RegRoot::CurrentUser, "Software\\MyApp\\Sub", &created), RegStatus::Ok);
    EXPECT_TRUE(created);
    ASSERT_EQ(reg.createKey(RegRoot::CurrentUser, "SOFTWARE\\myapp\\SUB", &created), RegStatus::Ok);
    EXPECT_FALSE(created);
    ASSERT_TRUE(reg.writeDword(RegRoot::CurrentUser, "software\\MYAPP", "Count", 5));
    ASSERT_TRUE(reg.writeDword(RegRoot::CurrentUser, "software\\MYAPP", "COUNT", 6));
    int32_t n = 0;
    ASSERT_TRUE(reg.readDword(RegRoot::CurrentUser, "Software\\MyApp", "count", n));
    EXPECT_EQ(n, 6);
    std::vector<std::string> values, keys;
    reg.enumValues(RegRoot::CurrentUser, "Software\\MyApp", values);
    EXPECT_EQ(values, std::vector<std::string>{"Count"}) << "the first spelling of a name is kept";
    reg.enumSubkeys(RegRoot::CurrentUser, "Software", keys);
    EXPECT_EQ(keys, std::vector<std::string>{"MyApp"});
    // Sub holds no values, yet the file must still contain a section for it.
    EXPECT_NE(fileText().find("[HKEY_CURRENT_USER\\Software\\MyApp\\Sub]"), std::string::npos) << "empty keys are stored";
}

// Names fold by the letters of the root's code page: in 1250 "ŁÓDŹ" and
// "łódź" are one key, while 0x9F and 0xFF (ź and the dot above there, ÿ
// and Ÿ in 1252) are a pair only in 1252.
TEST_F(RegistryTest, NamesFoldByTheRootsCodePage) {
    // same states whether the name opened in the other case should reach the key made under
    // created.
    struct Case {
        int codePage;
        const char* created;
        const char* opened;
        bool same;
    } cases[] = {
        {1250, "\xA3\xD3" "D\x8F", "\xB3\xF3" "d\x9F", true},  // ŁÓDŹ / łódź
        {1250, "\x8C" "l\xB9sk", "\x9C" "L\xA5SK", true},       // Śląsk / śLĄSK
        {1250, "\x9F", "\xFF", false},
        {1252, "\x9F", "\xFF", true},                          // Ÿ / ÿ
        {1252, "\x8A" "koda", "\x9A" "KODA", true},             // Škoda / šKODA
        {1252, "\xA3", "\xB3", false},                          // £ / ³
        {1251, "\xDF\xC1", "\xFF\xE1", true},                 // ЯБ / яб
        {1253, "\xD3\xC1", "\xF3\xE1", true},                 // ΣΑ / σα
    };
    for (const Case& c : cases) {
        // Each case starts with no registry file, and system.ini is written before the Registry is
        // built, so the object reads that case's CodePage.
        fs::remove(root + "/registry.reg");
        std::ofstream(root + "/system.ini") << "[System]\nVersion=2000\nCodePage=" << c.codePage << "\n";
        Registry reg(root);
        ASSERT_TRUE(reg.writeDword(RegRoot::CurrentUser, std::string("Software\\") + c.created, c.created, 1));
        EXPECT_EQ(reg.openKey(RegRoot::CurrentUser, std::string("Software\\") + c.opened) == RegStatus::Ok, c.same)
            << c.codePage << " " << c.created;
        int32_t n = 0;
        // A second object loads the names from the file, so folding must also hold for keys that
        // come from parsing and not only from keys created in memory.
        Registry again(root);  // read back from the file
        EXPECT_EQ(again.readDword(RegRoot::CurrentUser, std::string("Software\\") + c.opened, c.opened, n), c.same)
            << c.codePage << " " << c.created;
    }
}

TEST_F(RegistryTest, ErrorsAndEdgesOfTheOperations) {
    Registry reg(root);
    ASSERT_TRUE(reg.writeDword(RegRoot::LocalMachine, "A\\B\\C", "v", 1));
    RegValue v;
    EXPECT_EQ(reg.openKey(RegRoot::LocalMachine, "A\\X"), RegStatus::NotFound);
    EXPECT_EQ(reg.queryValue(RegRoot::LocalMachine, "A\\B\\C", "w", v), RegStatus::NotFound);
    EXPECT_EQ(reg.setValue(RegRoot::LocalMachine, "A\\X", "v", makeDwordValue(1)), RegStatus::NotFound)
        << "setting a value needs an existing key";
    // A doubled backslash gives an empty path component and a trailing backslash ends in one; both
    // are refused as names, like a newline in a key or value name.
    EXPECT_EQ(reg.openKey(RegRoot::LocalMachine, "A\\\\B"), RegStatus::InvalidName);
    EXPECT_EQ(reg.createKey(RegRoot::LocalMachine, "A\\B\\"), RegStatus::InvalidName);
    EXPECT_EQ(reg.createKey(RegRoot::LocalMachine, "bad\nname"), RegStatus::InvalidName);
    EXPECT_EQ(reg.setValue(RegRoot::LocalMachine, "A", "bad\nname", makeDwordValue(1)), RegStatus::InvalidName);
    EXPECT_EQ(reg.deleteValue(RegRoot::LocalMachine, "A\\B\\C", "missing"), RegStatus::NotFound);
    // The empty path names the root itself, which cannot be deleted even with the tree flag.
    EXPECT_EQ(reg.deleteKey(RegRoot::LocalMachine, "", true), RegStatus::AccessDenied) << "a root stays";
    EXPECT_EQ(reg.deleteKey(RegRoot::LocalMachine, "A", false), RegStatus::AccessDenied)
        << "a key with subkeys is kept unless the tree is asked for";
    EXPECT_EQ(reg.openKey(RegRoot::LocalMachine, "A\\B\\C"), RegStatus::Ok);
    // Deleting by a lower-case path removes only C; its parent B remains and is confirmed next.
    EXPECT_EQ(reg.deleteKey(RegRoot::LocalMachine, "a\\b\\c", false), RegStatus::Ok);
    EXPECT_EQ(reg.openKey(RegRoot::LocalMachine, "A\\B"), RegStatus::Ok);
    EXPECT_EQ(reg.deleteKey(RegRoot::LocalMachine, "A", true), RegStatus::Ok);
    EXPECT_EQ(reg.openKey(RegRoot::LocalMachine, "A"), RegStatus::NotFound);
    // A second delete of the same tree finds nothing and reports NotFound instead of Ok.
    EXPECT_EQ(reg.deleteKey(RegRoot::LocalMachine, "A", true), RegStatus::NotFound);

    // The registry's own query form: sizes and a short buffer.
    ASSERT_TRUE(reg.writeString(RegRoot::LocalMachine, "K", "s", "hello"));
    uint32_t type = 0, size = 0;
    // With a null buffer only the type and the needed size are filled in: "hello" is five bytes
    // plus the terminating zero, so 6.
    EXPECT_EQ(reg.queryValue(RegRoot::LocalMachine, "K", "s", &type, nullptr, &size), RegStatus::Ok);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, 6u) << "a string's size includes its zero";
    char small[3];
    size = sizeof small;
    // A three-byte buffer is short of the 6 needed, so the call reports MoreData and rewrites size
    // to the full length the caller has to supply.
    EXPECT_EQ(reg.queryValue(RegRoot::LocalMachine, "K", "s", &type, small, &size), RegStatus::MoreData);
    EXPECT_EQ(size, 6u);
    char buf[16];
    size = sizeof buf;
    EXPECT_EQ(reg.queryValue(RegRoot::LocalMachine, "K", "s", &type, buf, &size), RegStatus::Ok);
    EXPECT_STREQ(buf, "hello");
}

TEST_F(RegistryTest, RootsByEveryNameAndClassesRootIsTheMachineClasses) {
    const struct {
        const char* text;
        RegRoot root;
    } names[] = {{"HKLM", RegRoot::LocalMachine},       {"hkey_local_machine", RegRoot::LocalMachine},
                 {"HKCU", RegRoot::CurrentUser},        {"HKEY_CURRENT_USER", RegRoot::CurrentUser},
                 {"HKCR", RegRoot::ClassesRoot},        {"HKEY_CLASSES_ROOT", RegRoot::ClassesRoot},
                 {"HKU", RegRoot::Users},               {"HKEY_USERS", RegRoot::Users}};
    for (const auto& n : names) {
        RegRoot r;
        // Both the short and the long root names are accepted and map to the same RegRoot; the
        // full-name cases are checked in lower case as well.
        ASSERT_TRUE(parseRegRoot(n.text, r)) << n.text;
        EXPECT_EQ(r, n.root) << n.text;
    }
    RegRoot r;
    EXPECT_FALSE(parseRegRoot("HKEY_CURRENT_CONFIG", r));
    EXPECT_FALSE(parseRegRoot("", r));

    Registry reg(root);
    // A value written under ClassesRoot is read back from LocalMachine under Software\Classes, so
    // both roots reach the same key.
    ASSERT_TRUE(reg.writeString(RegRoot::ClassesRoot, ".pkl", "", "Pirkel.Level"));
    std::string text;
    ASSERT_TRUE(reg.readString(RegRoot::LocalMachine, "Software\\Classes\\.pkl", "", text));
    EXPECT_EQ(text, "Pirkel.Level");
    // With machine writes turned off, ClassesRoot is refused along with LocalMachine, since its
    // keys live under LocalMachine; CurrentUser is still writable.
    reg.setMachineWritable(false);
    EXPECT_EQ(reg.createKey(RegRoot::ClassesRoot, "x"), RegStatus::AccessDenied);
    EXPECT_EQ(reg.createKey(RegRoot::LocalMachine, "x"), RegStatus::AccessDenied);
    EXPECT_EQ(reg.deleteKey(RegRoot::ClassesRoot, ".pkl", true), RegStatus::AccessDenied);
    EXPECT_EQ(reg.createKey(RegRoot::CurrentUser, "x"), RegStatus::Ok) << "the user's own keys stay writable";
    EXPECT_TRUE(reg.readString(RegRoot::ClassesRoot, ".pkl", "", text)) << "reading is allowed";
}

TEST_F(RegistryTest, ReadsWhatOtherToolsWrite) {
    // The text uses \r\n endings, a comment line, a short dword, a hex list continued with a
    // backslash, a section repeated and a root in capitals.
    writeFile(
        "REGEDIT4\r\n\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Pirkel]\r\n"
        "\"xres\"=dword:400\r\n"
        "\"blob\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Pirkel]\r\n"
        "\"yres\"=dword:00000300\r\n"
        "[HKEY_CLASSES_ROOT\\.txt]\r\n"
        "@=\"txtfile\"\r\n");
    Registry reg(root);
    int32_t n = 0;
    ASSERT_TRUE(reg.readDword(RegRoot::LocalMachine, "Software\\Pirkel", "xres", n));
    // Short dword digits are read as hex: 400 gives 0x400 = 1024, and 00000300 below gives 768.
    EXPECT_EQ(n, 1024);
    ASSERT_TRUE(reg.readDword(RegRoot::LocalMachine, "Software\\Pirkel", "yres", n)) << "repeated sections merge";
    EXPECT_EQ(n, 768);
    RegValue blob;
    ASSERT_EQ(reg.queryValue(RegRoot::LocalMachine, "Software\\Pirkel", "blob", blob), RegStatus::Ok);
    EXPECT_EQ(blob.data, (std::vector<uint8_t>{1, 2, 3, 4}));
    std::string text;
    // The key was stored as .txt, so opening .TXT checks that parsed names fold too.
    ASSERT_TRUE(reg.readString(RegRoot::ClassesRoot, ".TXT", "", text));
    EXPECT_EQ(text, "txtfile");
}

TEST_F(RegistryTest, DamagedFileIsKeptAsideReportedAndReplacedByTheNextWrite) {
    const char* damaged[] = {
        "",                                                    // empty file
        "REGEDIT5\n",                                          // wrong header
        "REGEDIT4\n\"v\"=dword:1\n",                          // value outside any key
        "REGEDIT4\n[HKEY_NOWHERE\\x]\n",                     // unknown root
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"v\"=dword:123456789\n",  // nine digits
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"v\"=hex:1\n",  // half a byte
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"v\"=\"open\n",  // unterminated text
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"v\"=hex:01,\\\n",  // continuation at the end
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\x\\\\y]\n",          // empty key name
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"v\"=\"a\\q\"\n",  // unknown escape
    };
    int n = 0;
    for (const char* text : damaged) {
        // n is the 1-based position of the case, and the renamed copy must carry that number as
        // its suffix; earlier copies are never removed, so each case adds the next one.
        ++n;
        SCOPED_TRACE(text);
        writeFile(text);
        // The error report goes to stderr as a message box line, captured here so its text and the
        // renamed path can be checked.
        testing::internal::CaptureStderr();
        Registry reg(root);
        int32_t value = -1;
        EXPECT_FALSE(reg.readDword(RegRoot::LocalMachine, "x", "v", value));
        std::string err = testing::internal::GetCapturedStderr();
        std::string aside = root + "/registry.reg.damaged-" + std::to_string(n);
        EXPECT_NE(err.find("[msgbox] ERROR: The registry file"), std::string::npos) << err;
        EXPECT_NE(err.find(aside), std::string::npos) << err;
        ASSERT_TRUE(fs::exists(aside));
        std::ifstream in(aside, std::ios::binary);
        std::stringstream kept;
        kept << in.rdbuf();
        EXPECT_EQ(kept.str(), text) << "the damaged file is kept byte for byte";
        // The damaged file is moved away, not copied, so no registry.reg remains until the next
        // write makes one.
        EXPECT_FALSE(fs::exists(root + "/registry.reg"));
        // After the failed load the store acts as empty, and this write must produce a file that a
        // new object can parse.
        ASSERT_TRUE(reg.writeDword(RegRoot::LocalMachine, "x", "v", 7));
        Registry again(root);
        ASSERT_TRUE(again.readDword(RegRoot::LocalMachine, "x", "v", value)) << "the next write makes a valid file";
        EXPECT_EQ(value, 7);
    }
}

TEST_F(RegistryTest, OversizedFileIsKeptAsideUnread) {
    writeFile("REGEDIT4\n");
    // 65u << 20 is 68,157,440 bytes, one MiB over the 64 MB limit named in the message; the file
    // is grown sparse, so only its size counts.
    fs::resize_file(root + "/registry.reg", 65u << 20);  // sparse: costs no disk
    testing::internal::CaptureStderr();
    Registry reg(root);
    // Opening the root still succeeds because the store continues with an empty tree instead of
    // failing.
    EXPECT_EQ(reg.openKey(RegRoot::LocalMachine, ""), RegStatus::Ok);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("larger than 64 MB"), std::string::npos) << err;
    EXPECT_EQ(fs::file_size(root + "/registry.reg.damaged-1"), 65u << 20);
}

TEST_F(RegistryTest, FailedWriteLeavesTheOldFileIntact) {
    Registry reg(root);
    ASSERT_TRUE(reg.writeDword(RegRoot::LocalMachine, "Software\\Pirkel", "xres", 800));
    std::string before = fileText();
    for (int nth = 1; nth <= 3; ++nth) {
        // failNthWrite(nth) makes the nth write after this call fail; the loop below performs nth
        // - 1 successful writes first, so the failure always lands on the xres write.
        reg.failNthWrite(nth);
        for (int i = 1; i < nth; ++i) ASSERT_TRUE(reg.writeDword(RegRoot::CurrentUser, "k", "i", i));
        // before is taken again after the preparatory writes, so the comparison covers only the
        // failed write.
        before = fileText();
        EXPECT_FALSE(reg.writeDword(RegRoot::LocalMachine, "Software\\Pirkel", "xres", 1024)) << "write " << nth;
        EXPECT_EQ(fileText(), before) << "write " << nth;
        int32_t n = 0;
        ASSERT_TRUE(reg.readDword(RegRoot::LocalMachine, "Software\\Pirkel", "xres", n));
        // The failed change must not stay in memory either, so the next read still returns the 800
        // stored before.
        EXPECT_EQ(n, 800) << "the lost change is not seen by the next read either";
    }
    // A failed write must leave no temporary file behind in the root folder.
    for (const auto& e : fs::directory_iterator(root)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "left over " << e.path();
    }
    // Only one write is made to fail, so the same change now succeeds.
    EXPECT_TRUE(reg.writeDword(RegRoot::LocalMachine, "Software\\Pirkel", "xres", 1024)) << "only one write fails";
}

TEST_F(RegistryTest, ConcurrentWritersKeepEachOthersChanges) {
    // Three writers, one process and two threads, each add 60 values with distinct names, so 180
    // must be present at the end; a writer working from a stale copy of the file would drop the
    // others' values.
    constexpr int kPerWriter = 60;
    auto writer = [this](const std::string& tag) {
        Registry reg(root);  // each writer has its own store object, as separate programs do
        for (int i = 0; i < kPerWriter; ++i) reg.writeDword(RegRoot::LocalMachine, "Shared", tag + std::to_string(i), i);
    };
    // The fork comes before the threads start, because a forked child carries only the thread that
    // called fork.
    pid_t child = fork();
    if (child == 0) {
        writer("proc");
        // _exit ends the child without running atexit handlers or static destructors, so the test
        // framework's shutdown runs only in the parent.
        _exit(0);
    }
    std::thread t1(writer, "a"), t2(writer, "b");
    t1.join();
    t2.join();
    int status = 0;
    waitpid(child, &status, 0);
    Registry reg(root);
    std::vector<std::string> names;
    ASSERT_EQ(reg.enumValues(RegRoot::LocalMachine, "Shared", names), RegStatus::Ok);
    // The count is read through a new object after every writer has finished, the child included.
    EXPECT_EQ(names.size(), 3u * kPerWriter) << "every writer's values are kept";
}

TEST_F(RegistryTest, ObjectSeesChangesMadeThroughAnotherObject) {
    Registry a(root), b(root);
    int32_t n = 0;
    // a reads first, so any copy it holds predates b's write; the following read must see v
    // anyway.
    EXPECT_FALSE(a.readDword(RegRoot::LocalMachine, "K", "v", n));
    ASSERT_TRUE(b.writeDword(RegRoot::LocalMachine, "K", "v", 3));
    ASSERT_TRUE(a.readDword(RegRoot::LocalMachine, "K", "v", n));
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(a.writeDword(RegRoot::LocalMachine, "K", "w", 4));
    // a wrote after b, and b's earlier value v must still be there, so a's write worked on the
    // current file.
    ASSERT_TRUE(b.readDword(RegRoot::LocalMachine, "K", "v", n)) << "a's write did not drop b's value";
    ASSERT_EQ(b.deleteKey(RegRoot::LocalMachine, "K", true), RegStatus::Ok);
    // The key deleted through b is gone for a as well.
    EXPECT_EQ(a.openKey(RegRoot::LocalMachine, "K"), RegStatus::NotFound);
}

TEST(RegistryFile, FormatParsesBackToTheSameText) {
    RegTree tree;
    // addSubkey returns the new child node, so calls chain down the path; the tree is built
    // without a Registry or a file.
    RegKeyNode* k = tree.localMachine.addSubkey("Software")->addSubkey("Pirkel");
    k->setValue("a", makeDwordValue(1));
    k->setValue("", makeStringValue("x\"y"));
    tree.currentUser.addSubkey("Empty");
    tree.users.addSubkey(".DEFAULT")->setValue("b", RegValue{kRegBinary, std::vector<uint8_t>(60, 1)});
    std::string text = formatRegistryText(tree);
    RegTree back;
    std::string error;
    ASSERT_TRUE(parseRegistryText(text, back, error)) << error << "\n" << text;
    // Formatting the parsed tree must give byte for byte the same text as the tree it came from.
    EXPECT_EQ(formatRegistryText(back), text);
}

TEST(RegistryFile, DeepOrLongKeysAreRefused) {
    std::vector<std::string> parts;
    std::string deep;
    // Builds a path of 600 components k\k\...\k, which splitKeyPath must refuse.
    for (int i = 0; i < 600; ++i) deep += (i ? "\\k" : "k");
    EXPECT_FALSE(splitKeyPath(deep, parts));
    // A single component of 256 characters is refused while 255 is accepted, which places the
    // limit for one name at 255.
    EXPECT_FALSE(splitKeyPath(std::string(256, 'a'), parts));
    EXPECT_TRUE(splitKeyPath(std::string(255, 'a'), parts));
    RegTree tree;
    std::string error;
    // The parser applies the same path check to a section header, so the deep path fails there
    // too.
    EXPECT_FALSE(parseRegistryText("REGEDIT4\n[HKEY_USERS\\" + deep + "]\n", tree, error));
}

}  // namespace
