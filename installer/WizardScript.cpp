#include "installer/WizardScript.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "installer/Common.h"
#include "installer/Dialogs.h"
#include "installer/PageRules.h"
#include "installer_common/nvStrUtils.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_driver.h"

namespace {

// How often a page that is not yet on the screen is looked at again.
constexpr double kRetrySeconds = 0.02;

struct TScript {
    TStrings Entries;        // remaining "PAGE=action" entries
    std::string PictureDir;  // where pages are pictured ("" = nowhere)
    int Shown = 0;           // pages shown so far
};

TScript& script() {
    static TScript s;
    return s;
}

// One page waiting to be on the screen. The tracker notices when the page is
// gone before that (its window is deleted with it).
struct TPendingPage {
    TPendingPage(platform::Dialog& Page, std::string PageName, std::string PageAction, int PageNumber)
        : Dialog(&Page), Tracker(Page.window()), Name(std::move(PageName)), Action(std::move(PageAction)),
          Number(PageNumber) {}
    platform::Dialog* Dialog;
    Fl_Widget_Tracker Tracker;
    std::string Name, Action;
    int Number;
    std::function<void()> Release;  // lets a copy held for the picture go on
};

void picture(platform::Dialog& Page, const std::string& Name, int Number) {
    const std::string& dir = script().PictureDir;
    if (dir.empty()) return;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", Number);
    const std::string base = dir + "/" + prefix + Name;
    if (!platform::saveDialogPicture(Page, base + ".png")) std::fprintf(stderr, "cannot picture %s\n", Name.c_str());
    if (!platform::saveScreenPicture(base + "-screen.png"))
        std::fprintf(stderr, "cannot picture the screen with %s\n", Name.c_str());
}

// Presses what the action names, as a user would.
void press(platform::Dialog& Page, const std::string& Name, const std::string& Action) {
    if (SameText(Action, "back")) return platform::clickControl(Page, kPageBack);
    if (SameText(Action, "cancel")) return platform::clickControl(Page, kPageCancel);
    if (Name == "DLG_LANGUAGE" && !Action.empty() && !SameText(Action, "next")) {
        const TStrings& languages = DialogState().LanguageList;
        for (int at = 0, count = Page.itemCount(106); at < count; ++at) {
            const intptr_t index = Page.itemData(106, at);
            if (index >= 0 && index < static_cast<intptr_t>(languages.size()) &&
                SameText(LineName(languages[static_cast<size_t>(index)]), Action))
                platform::chooseItem(Page, 106, at);
        }
    }
    if (Name == "DLG_FINISH" || Name == "DLG_NOTFINISH") return platform::clickControl(Page, 104);
    platform::clickControl(Page, kPageNext);
}

void actOnPage(void* data) {
    std::unique_ptr<TPendingPage> pending(static_cast<TPendingPage*>(data));
    if (pending->Tracker.deleted() || pending->Dialog->ended()) return;
    if (!platform::dialogOnScreen(*pending->Dialog)) {
        Fl::add_timeout(kRetrySeconds, actOnPage, pending.release());
        return;
    }
    picture(*pending->Dialog, pending->Name, pending->Number);
    if (pending->Release) pending->Release();
    // The progress page ends itself when the copy is done.
    if (pending->Name == "DLG_PROGRESS" && pending->Action.empty()) return;
    press(*pending->Dialog, pending->Name, pending->Action);
}

bool isPage(const std::string& Name) {
    return Name != "DLG_BROWSEFOLDER" && Name != "DLG_INPUTQUERYSTR" && Name != "DLG_VERSIONCONFLICT";
}

}  // namespace

bool InstallWizardScript() {
    const char* clicks = std::getenv("PIRKEL_WIZARD_CLICKS");
    if (clicks == nullptr || clicks[0] == '\0') return false;
    script().Entries = SplitTrimmed(clicks, ',');
    if (const char* dir = std::getenv("PIRKEL_SCREENSHOT_DIR")) script().PictureDir = dir;
    DialogState().OnDialogShown = [](platform::Dialog& Page, const std::string& Name) {
        if (!isPage(Name)) return;
        const int number = ++script().Shown;
        auto* pending = new TPendingPage(Page, Name, TakeScriptedAction(script().Entries, Name), number);
        // The copy starts with the progress page and is held at once (before
        // its first file, or at its next progress step) until the page is
        // pictured: a short copy cannot end the page before it is on the screen.
        TCopyThreadControl& thread = DialogState().CopyThread;
        if (Name == "DLG_PROGRESS" && !script().PictureDir.empty() && thread.Resume && thread.Suspend) {
            std::function<void()> resume = thread.Resume, suspend = thread.Suspend;
            pending->Release = resume;
            thread.Resume = [resume, suspend, first = true]() mutable {
                resume();
                if (first) suspend();
                first = false;
            };
        }
        Fl::add_timeout(kRetrySeconds, actOnPage, pending);
    };
    return true;
}
