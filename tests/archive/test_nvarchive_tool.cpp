// The nvarchive tool end to end: a folder packed, appended to a real built
// program, listed and extracted from that program byte for byte with times
// and attributes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "installer/Unpack.h"
#include "tests/common/test_support.h"
#include "tools/nvarchive/archive_writer.h"

namespace fs = std::filesystem;

namespace {

using testing_support::binDir;
using testing_support::ToolRun;

// Runs a shell command and returns its exit status and captured output.
ToolRun run(const std::string& command) { return testing_support::runTool(command); }

std::string readFile(const std::string& file) { return testing_support::readFileText(file); }

class NvArchiveToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/test_nvarchive.XXXXXX";
        dir_ = ::mkdtemp(templ);
        ::setenv("PIRKEL_SYSTEM_ROOT", (dir_ + "/root").c_str(), 1);
        tool_ = binDir() + "/nvarchive";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Host folder of a Windows path of the machine, created.
    std::string hostFolder(const std::string& winPath) {
        // HostPath turns the Windows path into the host path below the test's system root. The
        // folder is created before it is returned.
        const std::string host = HostPath(winPath);
        fs::create_directories(host);
        return host;
    }
    std::string dir_;
    std::string tool_;
};

struct SourceFile {
    const char* relative;  // host name below the source folder (UTF-8)
    size_t size;           // bytes of pseudo-random content
    uint32_t attributes;   // Windows attribute bits to set
    int64_t mtime;         // last-write time (even seconds: DOS stamps count in twos)
};

TEST_F(NvArchiveToolTest, CreateAppendListExtractRoundTrip) {
    // The entries cover an empty file, files larger than one compression chunk, a nested folder, a
    // UTF-8 name and several attribute values, each with its own time.
    const SourceFile files[] = {
        {"Presetup/Narvi.ini", 120, 0x20, 1262304000},
        {"Presetup/Enu.lng", 70000, 0x2020, 1300000002},
        {"Data/readme.txt", 0, 0x21, 1400000004},
        {"Data/sub/big.bin", 700000, 0x20, 1500000006},
        {"Data/sub/hidden.dat", 10, 0x22, 1600000008},
        {"Data/\xC3\xA9t\xC3\xA9.txt", 5, 0x20, 1600000010},
    };
    const std::string source = hostFolder("C:\\src");
    std::mt19937 rng(7);
    for (const SourceFile& f : files) {
        const std::string host = source + "/" + f.relative;
        fs::create_directories(fs::path(host).parent_path());
        std::string content(f.size, '\0');
        // Roughly one byte in seven is any byte value, and the rest are 'a' to 'c'. The content is
        // therefore binary yet still compressible.
        for (char& c : content) c = static_cast<char>(rng() % 7 == 0 ? rng() : 'a' + rng() % 3);
        std::ofstream(host, std::ios::binary) << content;
        // Both access and modification time are set to f.mtime. Attributes are set afterwards, as
        // the last step.
        struct timespec times[2] = {{f.mtime, 0}, {f.mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
        ASSERT_TRUE(HostSetFileAttributes(host, f.attributes));
    }

    const std::string archive = dir_ + "/payload.nvz";
    const std::string program = binDir() + "/nvini";
    const std::string installer = dir_ + "/installer";
    ToolRun r = run(tool_ + " create " + archive + " " + source);
    ASSERT_EQ(r.status, 0) << r.output;
    r = run(tool_ + " append " + program + " " + archive + " " + installer);
    ASSERT_EQ(r.status, 0) << r.output;
    // append must put the archive bytes directly after the unchanged program bytes, with nothing
    // between them.
    EXPECT_EQ(readFile(installer), readFile(program) + readFile(archive));
    // The installer must still run as the program and exit with status 2, as the check expects.
    EXPECT_EQ(run(installer + " 2>/dev/null").status, 2) << "the program part must still run";

    r = run(tool_ + " list " + installer);
    ASSERT_EQ(r.status, 0) << r.output;
    const size_t presetup = r.output.find("Presetup\\Narvi.ini");
    const size_t data = r.output.find("Data\\readme.txt");
    ASSERT_NE(presetup, std::string::npos) << r.output;
    ASSERT_NE(data, std::string::npos) << r.output;
    // The lister's order puts Presetup entries ahead of Data entries: Enu.lng must appear before
    // readme.txt.
    EXPECT_LT(r.output.find("Presetup\\Enu.lng"), data) << "Presetup entries come first";

    const std::string out = hostFolder("C:\\out");
    r = run(tool_ + " extract " + installer + " " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const SourceFile& f : files) {
        const std::string a = source + "/" + f.relative;
        const std::string b = out + "/" + f.relative;
        ASSERT_TRUE(fs::exists(b)) << f.relative;
        EXPECT_EQ(readFile(a), readFile(b)) << f.relative;
        struct stat st;
        ASSERT_EQ(::stat(b.c_str(), &st), 0);
        // Times survive the round trip because each mtime is even.
        EXPECT_EQ(st.st_mtime, f.mtime) << f.relative;
        EXPECT_EQ(HostGetFileAttributes(b), f.attributes) << f.relative;
    }
}

// An output that is one of the inputs, by its own name or through a link,
// is refused and left as it was.
TEST_F(NvArchiveToolTest, AppendRefusesAnOutputThatIsAnInput) {
    const std::string program = dir_ + "/prog";
    const std::string archive = dir_ + "/payload.nvz";
    std::ofstream(program, std::ios::binary) << "program bytes";
    NvArchiveWriter writer(archive);
    writer.addData("Data\\a.txt", "a", 0x21 << 16, 0x20);
    ASSERT_TRUE(writer.finish());
    const std::string archiveBytes = readFile(archive);
    // prog.link and payload.hard reach the inputs under other names. A check by name alone would
    // miss them.
    fs::create_symlink(program, dir_ + "/prog.link");
    fs::create_hard_link(archive, dir_ + "/payload.hard");
    for (const char* out : {"/prog", "/payload.nvz", "/prog.link", "/payload.hard"}) {
        ToolRun r = run(tool_ + " append " + program + " " + archive + " " + dir_ + out);
        EXPECT_EQ(r.status, 1) << out << "\n" << r.output;
        EXPECT_NE(r.output.find("is the input"), std::string::npos) << r.output;
        EXPECT_EQ(readFile(program), "program bytes") << out;
        EXPECT_EQ(readFile(archive), archiveBytes) << out;
    }
}

TEST_F(NvArchiveToolTest, FailuresExitWithTheMessage) {
    const std::string plain = dir_ + "/plain";
    std::ofstream(plain) << "no archive here";
    ToolRun r = run(tool_ + " list " + plain);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("It's a not Narv ZIP archive!"), std::string::npos) << r.output;
    r = run(tool_ + " list " + dir_ + "/missing");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("Can't open ZIP file!"), std::string::npos) << r.output;

    NvArchiveWriter writer(dir_ + "/evil.nvz");
    writer.addData("Data\\fine.txt", "ok", 0x21 << 16, 0x20);
    // The unsafe entry follows a good one. Extraction must fail on it after Data\fine.txt has
    // already been written.
    writer.addData("..\\..\\escape.txt", "bad", 0x21 << 16, 0x20);
    ASSERT_TRUE(writer.finish());
    const std::string out = dir_ + "/out";
    fs::create_directory(out);
    r = run(tool_ + " extract " + dir_ + "/evil.nvz " + out);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("Can't extract file \"..\\..\\escape.txt\"."), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir_ + "/escape.txt"));
    // The escaping name climbs two folders from `out`, so both folders above are checked.
    EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
    EXPECT_EQ(readFile(out + "/Data/fine.txt"), "ok");

    // An unknown command exits with status 2, apart from the status 1 of refused inputs.
    EXPECT_EQ(run(tool_ + " bogus").status, 2);
}

// The archive, INI, registry and system-root tools start without loading a
// window system: no SDL, FLTK or OpenGL library is linked into them.
TEST(CommandLineTools, LinkNoWindowSystem) {
    for (const char* tool : {"nvarchive", "nvini", "sysreg", "sysroot"}) {
        // ldd prints the shared libraries the tool loads. Each unwanted name is matched as a
        // substring of that output.
        const ToolRun ldd = run("ldd " + binDir() + "/" + tool);
        const std::string& libraries = ldd.output;
        ASSERT_EQ(ldd.status, 0) << libraries;
        for (const char* unwanted : {"libSDL2", "libfltk", "libGL", "libOpenGL"}) {
            EXPECT_EQ(libraries.find(unwanted), std::string::npos) << tool << " links " << unwanted << ":\n" << libraries;
        }
    }
}

}  // namespace
