// The pirkel_setup program itself, run as a separate process: its window is
// found on the display by its caption and closed the way a window manager
// closes it; closing saves the settings.
#include "game/shell/settings.h"
#include "platform/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The caption in UTF-8, compared byte for byte with the window's _NET_WM_NAME and with its WM_NAME
// converted back to UTF-8.
const char kCaptionUtf8[] = "Pirkel be\xC3\xA1ll\xC3\xADt\xC3\xA1sok";

std::string programPath() {
    const char* bin = std::getenv("PIRKEL_BIN_DIR");
    // With PIRKEL_BIN_DIR unset, the program is looked up in the current working directory, as
    // "./pirkel_setup".
    return std::string(bin != nullptr ? bin : ".") + "/pirkel_setup";
}

// The top-level window whose UTF-8 title is `title`; 0 when there is none.
Window findWindow(Display* display, const std::string& title) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // XQueryTree overwrites `root` with the root it reports, and only the root's direct children
    // are searched, not their descendants.
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    // The loop stops at the first window whose title matches, so any later match is not examined.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so at most 1024 bytes of the title are fetched,
        // and only a property of type UTF8_STRING is requested.
        if (XGetWindowProperty(display, children[i], netName, 0, 256, False, utf8, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
            // `items` gives the length, so the comparison does not depend on a terminating null
            // byte in the property data.
            if (std::string(reinterpret_cast<char*>(data), items) == title) found = children[i];
            XFree(data);
        }
    }
    // The child list comes from XQueryTree and is freed only after every title in it has been
    // read.
    if (children != nullptr) XFree(children);
    return found;
}

// Waits for the process to end; kills it after `seconds`. Returns its exit
// status, or -1 when it had to be killed.
int waitOrKill(pid_t pid, double seconds) {
    // Polls every 20 ms without blocking; with the 10 s used below that is about 500 polls before
    // the SIGKILL.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // A process that ended through a signal also reports -1, the same value as one that had to
        // be killed.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Each test gets its own empty temporary folder as PIRKEL_SYSTEM_ROOT, and the forked program
// inherits it through the environment.
class SetupProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pirkel-setup-program-XXXXXX";
        // mkdtemp replaces the XXXXXX in `pattern` itself, so `pattern` then holds the path of the
        // folder it created.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ::setenv("PIRKEL_SYSTEM_ROOT", folder_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("PIRKEL_SYSTEM_ROOT");
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(SetupProgramTest, ClosingTheWindowSavesAndEnds) {
    if (!platform::dialogDisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    ASSERT_TRUE(fs::exists(programPath())) << programPath();
    // The fork happens before this process opens its own display connection, so the child shares
    // no X connection with it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, exit code 127 is reached only when execl fails, and the parent then sees a
    // nonzero status.
    if (pid == 0) {
        ::execl(programPath().c_str(), "pirkel_setup", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = 0;
    // 500 tries 20 ms apart give the program about 10 s to map its window.
    for (int i = 0; i < 500 && window == 0; ++i) {
        window = findWindow(display, kCaptionUtf8);
        if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // When no window appears, the close is skipped, but the child is still reaped or killed by
    // waitOrKill before the assertion at the end fails.
    if (window != 0) {
        // This is checked before the close request, so the setting can only be missing because
        // showing the window writes nothing.
        EXPECT_EQ(ReadSetting("xres"), -1) << "nothing is written before the user acts";
        // The legacy title, as tools that know only WM_NAME decode it.
        XTextProperty name{};
        ASSERT_NE(XGetWMName(display, window, &name), 0);
        EXPECT_EQ(name.encoding, XA_STRING) << "every letter of the caption is Latin-1";
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value), name.nitems), "Pirkel be\xE1ll\xEDt\xE1sok");
        char** list = nullptr;
        int count = 0;
        // A positive return counts characters that could not be converted, so GE Success accepts
        // it, and the STREQ below then checks the text itself.
        ASSERT_GE(Xutf8TextPropertyToTextList(display, &name, &list, &count), Success);
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(list[0], kCaptionUtf8);
        XFreeStringList(list);
        XFree(name.value);
        XEvent event;
        std::memset(&event, 0, sizeof event);
        // This is the WM_PROTOCOLS client message a window manager sends: format 32, data.l[0] the
        // WM_DELETE_WINDOW atom, data.l[1] a timestamp.
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With NoEventMask the event goes to the client that created the window, not to any
        // selected listeners.
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    // The program gets 10 s to save and exit after the close request.
    const int status = waitOrKill(pid, 10.0);
    ASSERT_NE(window, 0u) << "the settings window never appeared";
    EXPECT_EQ(status, 0);
    // On a fresh root, closing writes the same eight defaults as OK in the dialog tests: 800x600,
    // 32 bit, full screen on, mipmap off, level 0, both volumes 80.
    EXPECT_EQ(ReadSetting("xres"), 800);
    EXPECT_EQ(ReadSetting("yres"), 600);
    EXPECT_EQ(ReadSetting("bitdepth"), 32);
    EXPECT_EQ(ReadSetting("fullscreen"), 1);
    EXPECT_EQ(ReadSetting("mipmap"), 0);
    EXPECT_EQ(ReadSetting("availlevel"), 0);
    EXPECT_EQ(ReadSetting("music_vol"), 80);
    EXPECT_EQ(ReadSetting("sound_vol"), 80);
}

TEST_F(SetupProgramTest, WithoutADisplayItSaysSoAndEnds) {
    ASSERT_TRUE(fs::exists(programPath())) << programPath();
    // With DISPLAY removed from the environment, 2>&1 merges stderr into the pipe, so the message
    // is found whichever stream carries it.
    const std::string command = "env -u DISPLAY " + programPath() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    // pclose returns a wait status, so the exit code has to be taken out with WEXITSTATUS.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
    // An unset setting reads as -1, so the program wrote nothing before it exited.
    EXPECT_EQ(ReadSetting("xres"), -1);
}

}  // namespace
