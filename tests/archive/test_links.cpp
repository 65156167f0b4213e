// Links inside the system root never carry a write or a deletion out of it:
// extraction, file utilities, delayed deletions and INI write-back. Links
// that stay inside the root keep working.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/Unpack.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvIniFile.h"
#include "platform/sysroot/sysroot.h"
#include "tests/common/test_support.h"
#include "tools/nvarchive/archive_writer.h"

namespace fs = std::filesystem;

namespace {

using testing_support::readFileText;
using testing_support::writeFileText;

// Changes a key of the INI file at `winPath` and writes it back: false when
// the write-back reports an error.
bool iniWriteBack(const char* winPath) {
    // IniWriteString only changes the file held in memory. The write-back happens in IniCloseAll,
    // which raises EInOutError when it fails.
    IniWriteString(winPath, "S", "k", "changed");
    try {
        IniCloseAll();
    } catch (const EInOutError&) {
        return false;
    }
    return true;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary system root and the outside folder are separate folders. Anything written
        // through a link leading out of the root therefore shows up in outsideState.
        root_ = std::make_unique<testing_support::TempSystemRoot>();
        outside_ = std::make_unique<testing_support::TempFolder>("pirkel-outside");
        writeFileText(outsidePath("victim.txt"), "outside");
        writeFileText(outsidePath("win.ini"), "[S]\r\nk=outside\r\n");
        // C:\Data leads out of the root; C:\Inner leads to C:\Real inside it.
        fs::create_symlink(outside_->path(), host("C:\\Data"));
        fs::create_directories(host("C:\\Real"));
        fs::create_symlink(host("C:\\Real"), host("C:\\Inner"));
        fs::create_symlink(outsidePath("win.ini"), host("C:\\WINDOWS\\linked.ini"));
        NvArchiveWriter writer(outsidePath("payload.nvz"));
        // The single entry Data\victim.txt matches the outside file's name. Extracting to
        // C:\Data\victim.txt would therefore overwrite it if the link were followed.
        writer.addData("Data\\victim.txt", "from the archive", 0x21 << 16, 0x20);
        ASSERT_TRUE(writer.finish());
    }
    // Closes INI files still held by a test, so none of them carries over into the next test.
    void TearDown() override { IniCloseAll(); }
    std::string host(const std::string& winPath) const {
        std::string h;
        EXPECT_TRUE(platform::currentSystemRoot().toHost(winPath, h)) << winPath;
        return h;
    }
    std::string outsidePath(const std::string& name) const { return outside_->path() + "/" + name; }
    // The outside folder's files and their contents.
    std::vector<std::string> outsideState() const {
        std::vector<std::string> state;
        // Lists every path with its content, or "<dir>" for a folder, and sorts the list. Two
        // snapshots then compare equal only when nothing outside was written, created or deleted.
        for (const auto& e : fs::recursive_directory_iterator(outside_->path()))
            state.push_back(e.path().string() + "=" + (e.is_regular_file() ? readFileText(e.path()) : "<dir>"));
        std::sort(state.begin(), state.end());
        return state;
    }
    std::unique_ptr<testing_support::TempSystemRoot> root_;
    std::unique_ptr<testing_support::TempFolder> outside_;
};

TEST_F(LinkTest, NothingIsWrittenOrDeletedOutsideTheRoot) {
    const std::vector<std::string> before = outsideState();
    struct Case {
        const char* what;
        std::function<bool()> change;  // the change's result
        bool result;                   // what it must report
    };
    const Case cases[] = {
        {"extract through a linked folder",
         [&] {
             TnvZipArchive zip(outsidePath("payload.nvz"), true);
             return zip.ExtractTo("C:\\Data\\victim.txt", nullptr);
         },
         false},
        {"copy through a linked folder",
         [&] { return CopyFileWithProgress(outsidePath("payload.nvz"), "C:\\Data\\victim.txt", nullptr, false); },
         false},
        {"delete a file through a linked folder", [] { return DeleteFileForce("C:\\Data\\victim.txt"); }, false},
        {"make a folder through a linked folder", [] { return ForceDirectories("C:\\Data\\Sub\\Deeper"); }, false},
        {"empty a linked folder (a link has no content of its own)", [] { return DeleteTree("C:\\Data", false); },
         true},
        {"INI through a linked folder", [] { return iniWriteBack("C:\\Data\\win.ini"); }, false},
        {"INI through a linked file", [] { return iniWriteBack("C:\\WINDOWS\\linked.ini"); }, false},
        {"delayed deletion through a linked folder",
         [] {
             platform::SystemRoot& system = platform::currentSystemRoot();
             std::vector<std::string> log;
             // An empty destination queues a deletion, and restart carries out the queued
             // operations. The deletion through the linked folder must fail.
             return system.moveFileOnRestart("C:\\Data\\victim.txt", "", false) && system.restart(log);
         },
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change(), c.result) << c.what;
        EXPECT_EQ(outsideState(), before) << c.what;
    }
    // Removing the linked folder removes the link, not what it leads to.
    EXPECT_TRUE(DeleteTree("C:\\Data", true));
    EXPECT_FALSE(fs::exists(host("C:\\Data")));
    EXPECT_EQ(outsideState(), before);
}

TEST_F(LinkTest, LinksInsideTheRootKeepWorking) {
    TnvZipArchive zip(outsidePath("payload.nvz"), true);
    ASSERT_TRUE(zip.ExtractTo("C:\\Inner\\a.txt", nullptr));
    EXPECT_EQ(readFileText(host("C:\\Real") + "/a.txt"), "from the archive");
    ASSERT_TRUE(CopyFileWithProgress(outsidePath("victim.txt"), "C:\\Inner\\b.txt", nullptr, false));
    EXPECT_EQ(readFileText(host("C:\\Real") + "/b.txt"), "outside");
    // inner.ini links to a file that stays inside the root, so its write-back must succeed and
    // keep the link.
    fs::create_symlink(host("C:\\Real") + "/b.txt", host("C:\\WINDOWS\\inner.ini"));
    IniWriteString("C:\\WINDOWS\\inner.ini", "S", "k", "v");
    EXPECT_NO_THROW(IniCloseAll());
    EXPECT_TRUE(fs::is_symlink(host("C:\\WINDOWS\\inner.ini")));
    // The changed key is visible through the other path, C:\Inner\b.txt, so the write went into
    // the link's target.
    EXPECT_EQ(IniReadString("C:\\Inner\\b.txt", "S", "k", ""), "v");
    ASSERT_TRUE(ForceDirectories("C:\\Inner\\Sub"));
    EXPECT_TRUE(fs::is_directory(host("C:\\Real") + "/Sub"));
    EXPECT_TRUE(DeleteTree("C:\\Inner", true));
    EXPECT_FALSE(fs::exists(host("C:\\Inner")));
    EXPECT_TRUE(fs::exists(host("C:\\Real") + "/a.txt")) << "the link's target was emptied";
}

TEST_F(LinkTest, ToolExtractionRefusesAFolderLeadingOutside) {
    const std::string dest = root_->path() + "/unpacked";
    fs::create_directories(dest);
    // The archive's Data folder at the destination is a link leading out of it. Extracting
    // Data\victim.txt would otherwise write to the outside victim file.
    fs::create_symlink(outside_->path(), dest + "/Data");
    const std::vector<std::string> before = outsideState();
    const testing_support::ToolRun r =
        testing_support::runTool(testing_support::binDir() + "/nvarchive extract " + outsidePath("payload.nvz") + " " + dest);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("its folder leads outside the destination"), std::string::npos) << r.output;
    EXPECT_EQ(outsideState(), before);
}

}  // namespace
