/*
 * This fixture drives the installer's dialogs from a script. SetUp hooks each dialog as it opens:
 * it takes the next Step, checks that the dialog's name matches, and runs the step's action on an
 * FLTK timer. Message boxes go through scriptedBox to answerBox, which hands out queued answers.
 * prepareSetup writes a set-up folder (language files, ini, texts and drawn bitmaps) and loads
 * settings from it. ProgressWatch samples a page every 5 ms until it ends. TearDown checks that
 * every step and answer was used and resets the shared state.
 */
#include "tests/installer_pages/page_fixture.h"

#include <FL/Fl.H>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "installer/Common.h"
#include "installer/MainWindow.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvUtils.h"
#include "platform/text/codepage.h"

namespace page_testing {

namespace {

const char* setupSources() {
    const char* dir = std::getenv("PIRKEL_SOURCE_DIR");
    // Built once, on the first call; later changes to the environment variable are ignored, and
    // the static keeps the returned pointer valid.
    static std::string path = std::string(dir != nullptr ? dir : PAGE_SOURCE_DIR) + "/tests/installer_pages/setup/";
    return path.c_str();
}

platform::MsgAnswer scriptedBox(const platform::MessageBoxRequest& request) {
    PageFixture* f = currentFixture();
    // With no fixture active, the box gets its default answer.
    return f == nullptr ? request.defaultAnswer : f->answerBox(request);
}

void fillEllipse(TImage& image, int cx, int cy, int rx, int ry, uint32_t color) {
    for (int y = cy - ry; y <= cy + ry; ++y)
        for (int x = cx - rx; x <= cx + rx; ++x) {
            // Normalised coordinates: with rx 40, x = cx+40 gives dx = 1, still inside. Points off
            // the image are skipped.
            const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0 && x >= 0 && y >= 0 && x < image.Width && y < image.Height)
                image.Set(x, y, color);
        }
}

// The pictures of the set-up: the title band's picture, an ant and a leaf on
// white (drawn with transparent white on the backdrop).
void drawBitmaps(const std::string& folder) {
    TImage band(300, 60);
    for (int y = 0; y < band.Height; ++y)
        for (int x = 0; x < band.Width; ++x) {
            // t runs 0..254 across the 300 columns. At x = 150, t = 127 gives (230, 224, 245).
            const int t = x * 255 / band.Width;
            band.Set(x, y, MakeColor(255 - t / 5, 255 - t / 4, 255 - t / 12));
        }
    // Six dots at alternating heights 46 and 40.
    for (int i = 0; i < 6; ++i) fillEllipse(band, 220 + i * 14, 46 - (i % 2) * 6, 5, 4, MakeColor(230, 160, 60));
    SaveBitmapFile(folder + "Narvi.bmp", band);

    TImage ant(120, 90, 0xFFFFFF);
    const uint32_t body = MakeColor(120, 60, 20), leg = MakeColor(60, 30, 10);
    // Three pairs of legs, slanting 22 pixels down from y = 52.
    for (int i = 0; i < 3; ++i) {
        const int x = 38 + i * 22;
        for (int k = 0; k < 22; ++k) {
            ant.Set(x - 6 + k / 3, 52 + k, leg);
            ant.Set(x + 6 - k / 3 + 8, 52 + k, leg);
        }
    }
    fillEllipse(ant, 30, 45, 16, 12, body);
    fillEllipse(ant, 56, 45, 11, 9, body);
    fillEllipse(ant, 82, 40, 13, 11, body);
    // A white eye inside the head.
    fillEllipse(ant, 86, 36, 3, 3, 0xFFFFFF);
    for (int k = 0; k < 18; ++k) ant.Set(88 + k / 2, 28 - k, leg);
    SaveBitmapFile(folder + "Bitmap1.bmp", ant);

    TImage leaf(100, 80, 0xFFFFFF);
    fillEllipse(leaf, 50, 40, 40, 22, MakeColor(60, 160, 60));
    for (int x = 12; x < 92; ++x) leaf.Set(x, 40, MakeColor(30, 100, 30));
    SaveBitmapFile(folder + "Bitmap2.bmp", leaf);
}

// A source file with Windows line breaks, as the set-up's files have them.
std::string readText(const std::string& path) {
    std::string out;
    for (char c : testing_support::readFileText(path)) {
        // A bare '\n' gets a '\r' before it; an existing "\r\n" is left as is, so it is not
        // doubled.
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

platform::MsgAnswer PageFixture::answerBox(const platform::MessageBoxRequest& request) {
    // Every box text is recorded, even an unexpected one. An unexpected box fails the test but
    // returns its default answer so the dialog can still close.
    questions_.push_back(request.text);
    if (answers_.empty()) {
        ADD_FAILURE() << "a message box nobody expected: " << request.text;
        return request.defaultAnswer;
    }
    const platform::MsgAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

// Timers rather than posted work: a step may open a nested dialog, whose own
// steps must run inside the nested event loop.
void later(std::function<void()> work, double seconds) {
    // The timer carries only a void*, so the work moves to the heap. The callback takes ownership
    // and deletes it after its single run.
    auto* heap = new std::function<void()>(std::move(work));
    Fl::add_timeout(seconds, [](void* data) {
        std::unique_ptr<std::function<void()>> w(static_cast<std::function<void()>*>(data));
        (*w)();
    }, heap);
}

namespace {

void sampleProgress(void* data) {
    auto* watch = static_cast<ProgressWatch*>(data);
    // Records control 109's value each tick and keeps the first text read from control 106. It
    // re-arms until the page ends, so stop() must run if the watch goes away sooner.
    watch->totals.push_back(watch->page->progress(109));
    if (watch->action.empty()) watch->action = watch->page->text(106);
    if (!watch->page->ended()) Fl::repeat_timeout(0.005, sampleProgress, data);
}

}  // namespace

void ProgressWatch::start(platform::Dialog& shown) {
    page = &shown;
    Fl::add_timeout(0.005, sampleProgress, this);
}

void ProgressWatch::stop() { Fl::remove_timeout(sampleProgress, this); }

PageFixture*& currentFixture() {
    // Returned by reference so SetUp and TearDown can set it, and the free callbacks can read it.
    static PageFixture* fixture = nullptr;
    return fixture;
}

void PageFixture::SetUp() {
    if (!platform::dialogDisplayAvailable()) GTEST_SKIP() << "no display";
    // A script that misses its dialog would leave a modal loop waiting forever.
    static const bool watching = [] {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(150));
            std::fprintf(stderr, "page tests: a dialog waited too long\n");
            std::_Exit(3);
        }).detach();
        return true;
    }();
    (void)watching;
    currentFixture() = this;
    ::setenv("PIRKEL_NONINTERACTIVE", "0", 1);
    platform::setMessageBoxBackend(scriptedBox);
    // Fresh shared state, so no earlier test leaks into this one.
    CommonState() = TCommonState{};
    DialogState() = TDialogState{};
    DisplaySettings() = TDisplaySettings{};
    // Each opened dialog takes one step, in order. If the names differ, the step still runs. With
    // no steps left, the dialog is cancelled after 0.02 s so its modal loop returns. The 0.03 s
    // delay runs the action inside the dialog's own loop. The dialog is captured by reference, so
    // it must still exist when the timer fires.
    DialogState().OnDialogShown = [this](platform::Dialog& dialog, const std::string& name) {
        shown_.push_back(name);
        if (steps_.empty()) {
            ADD_FAILURE() << name << " opened with no step left";
            later([&dialog] { dialog.end(kPageCancel); }, 0.02);
            return;
        }
        Step step = steps_.front();
        steps_.pop_front();
        EXPECT_EQ(step.dialog, name) << "the dialog that opened";
        later([&dialog, act = step.act] { act(dialog); }, 0.03);
    };
}

void PageFixture::TearDown() {
    // Steps or answers left over mean that a dialog or box expected by the script never appeared.
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps left undone";
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " answers left unused";
    DestroyMessageDialog();
    DestroyMainWindow();
    DialogState() = TDialogState{};
    IniCloseAll();
    CommonState() = TCommonState{};
    platform::setMessageBoxBackend(nullptr);
    ::setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    currentFixture() = nullptr;
}

void PageFixture::prepareSetup(const std::string& language) {
    TCommonState& s = CommonState();
    s.ProgramFile = "C:\\Install\\Narvi.exe";
    s.PresetupFolder = "C:\\Setup\\";
    s.ConfigFile = s.PresetupFolder + "Narvi.ini";
    // The Windows-style folder is mapped to a host folder for writing.
    const std::string folder = host(s.PresetupFolder);
    std::filesystem::create_directories(folder);
    const struct {
        const char* file;
        int codePage;
    } languages[] = {{"Enu.lng", 1252}, {"Hun.lng", 1250}, {"Rus.lng", 1251}};
    // Language sources are UTF-8 text; each file is converted to its own code page.
    for (const auto& l : languages)
        testing_support::writeFileText(folder + "/" + l.file,
                                       platform::utf8ToCodePage(readText(std::string(setupSources()) + l.file),
                                                                l.codePage));
    for (const char* file : {"Narvi.ini", "Readme.txt", "License.txt"})
        testing_support::writeFileText(folder + "/" + file, readText(std::string(setupSources()) + file));
    drawBitmaps(s.PresetupFolder);
    IniCloseAll();
    // Falls back to "Test" when Narvi.ini has no DefaultInstallPath.
    s.InstallPath = IniReadString(s.ConfigFile, "Config", "DefaultInstallPath", "Test");
    DisplaySettings() = ReadDisplaySettings(s.ConfigFile, s.PresetupFolder);
    DialogState().LanguageList = BuildLanguageList(IniReadString(s.ConfigFile, "Config", "Languages", ""));
    SetLanguage(language);
}

// script() and answer() replace anything still queued, so call them before the dialogs open.
void PageFixture::script(std::vector<Step> steps) { steps_.assign(steps.begin(), steps.end()); }

void PageFixture::answer(std::deque<platform::MsgAnswer> answers) { answers_ = std::move(answers); }

std::string PageFixture::host(const std::string& winPath) const { return HostPath(winPath); }

}  // namespace page_testing
