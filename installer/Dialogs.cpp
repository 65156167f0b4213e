/*
 * Runs the installer's wizard pages and small dialogs on the platform dialog layer. findTemplate
 * builds each page's template in code. RunSequence walks DialogState().Sequence and creates a Page
 * for each name. The Page localizes and decorates its dialog, wires Back, Next and Cancel, stores
 * the page's choices on leaving, and returns a result that moves the index. FolderBrowser rebuilds
 * an indented list of the drives and of the selected folder's ancestry on every selection. The
 * message window is one modeless dialog kept and reused across calls. The thread that ran
 * RunSequence or ShowMessageDialog is recorded, so that a version question from another thread is
 * posted to it and awaited.
 */
#include "installer/Dialogs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "installer/Common.h"
#include "installer/Localize.h"
#include "installer/MainWindow.h"
#include "installer/Msg.h"
#include "installer/PageRules.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvUtils.h"
#include "platform/dialogs/dialog.h"
#include "platform/sysroot/sysroot.h"

using platform::ControlKind;
using platform::ControlTemplate;
using platform::Dialog;
using platform::DialogTemplate;

namespace {

// --- dialog resources ---------------------------------------------------------------

// Control ids shared by the pages.
constexpr int kTitleBand = 100;
// The finish pages give this id to their OK button and move their line to 105. Page's handlers for
// 104 rely on that.
constexpr int kSeparator = 104;
// Pages are 300 x 200 dialog units.
constexpr int kPageWidth = 300, kPageHeight = 200;

constexpr uint32_t kText = platform::kStyleNoPrefix;

DialogTemplate baseTemplate(const std::string& name, int width, int height) {
    DialogTemplate t;
    t.name = name;
    // The caption is a template holding a %ProgramName% reference, not the final text.
    t.caption = "%ProgramName% setup";
    t.width = width;
    t.height = height;
    // The code page comes from the charset at build time. Templates built after SetLanguage
    // therefore follow the new language.
    t.codePage = CharsetCodePage(CommonState().FontCharset);
    return t;
}

void addStatic(DialogTemplate& t, int id, const char* text, int x, int y, int w, int h, uint32_t style = kText) {
    t.controls.push_back({id, ControlKind::Static, text, x, y, w, h, style});
}

void addButton(DialogTemplate& t, int id, const char* text, int x, int y, int w, int h, bool isDefault = false) {
    t.controls.push_back(
        {id, ControlKind::PushButton, text, x, y, w, h, isDefault ? platform::kStyleDefault : platform::kStyleNone});
}

// The title band first, then the page's own controls, then the separator and
// the Back, Next and Cancel buttons.
DialogTemplate pageTemplate(const std::string& name, const char* title) {
    DialogTemplate t = baseTemplate(name, kPageWidth, kPageHeight);
    // The band spans the full 300-unit page width and the top 40 units.
    addStatic(t, kTitleBand, title, 0, 0, 300, 40, kText | platform::kStyleSunken);
    return t;
}

void addPageButtons(DialogTemplate& t, bool backAndNext = true) {
    // The line sits at y 172, above the button row at 180. 14-unit buttons end at 194, inside the
    // 200-unit page.
    addStatic(t, kSeparator, "", 4, 172, 292, 1, platform::kStyleEtchedLine);
    if (backAndNext) {
        addButton(t, kPageBack, "< Back", 124, 180, 50, 14);
        addButton(t, kPageNext, "Next >", 176, 180, 50, 14, true);
    }
    addButton(t, kPageCancel, "Cancel", 240, 180, 50, 14);
}

void addTextPage(DialogTemplate& t, const char* prompt) {
    addStatic(t, 105, prompt, 12, 46, 276, 20);
    // A 278-unit edit at x 12 reaches x 290 and fills the area between the prompt and the
    // separator.
    t.controls.push_back({106, ControlKind::Edit, "", 12, 58, 278, 108,
                          platform::kStyleMultiLine | platform::kStyleReadOnly | platform::kStyleVScroll});
}

void addFinishControls(DialogTemplate& t, const char* text) {
    addStatic(t, 106, text, 12, 82, 276, 34);
    // These pages have no Back, Next or Cancel. Page's hasControl checks therefore skip hiding
    // Back and focusing Next for them.
    addStatic(t, 105, "", 4, 172, 292, 1, platform::kStyleEtchedLine);
    addButton(t, 104, "OK", 240, 180, 50, 14, true);
}

// The dialog resources of the set-up, with the English texts of the shipped
// language file (the language file replaces them).
bool findTemplate(const std::string& name, DialogTemplate& t) {
    // Names must match exactly. An unknown name returns false, and RunSequence then ends the
    // sequence.
    if (name == "DLG_WELCOME") {
        t = pageTemplate(name, "Welcome!");
        addStatic(t, 105, "Welcome to the %ProgramName% setup program.", 12, 50, 276, 116);
        addPageButtons(t);
    } else if (name == "DLG_LANGUAGE") {
        t = pageTemplate(name, "Choose language");
        addStatic(t, 105, "Choose installation language:", 12, 52, 276, 20);
        t.controls.push_back({106, ControlKind::ListBox, "", 48, 66, 196, 96, platform::kStyleNone});
        addPageButtons(t);
    } else if (name == "DLG_LICENSE") {
        t = pageTemplate(name, "License agreement");
        addTextPage(t, "Do you accept all the terms of the following license agreement?");
        addPageButtons(t);
        // addPageButtons added Back, Next and Cancel last, in that order, so the last two controls
        // are Next and Cancel. Here they become Yes and No.
        t.controls[t.controls.size() - 2].text = "&Yes";
        t.controls[t.controls.size() - 1].text = "&No";
    } else if (name == "DLG_README") {
        t = pageTemplate(name, "Readme information");
        addTextPage(t, "Read some important information about %ProgramName%.");
        addPageButtons(t);
    } else if (name == "DLG_DIR") {
        t = pageTemplate(name, "Select installation directory");
        addStatic(t, 108,
                  "Select the destination directory where are you want to install %ProgramName%. To install into a "
                  "different directory, click Browse, and select another directory.",
                  12, 60, 276, 34);
        t.controls.push_back({105, ControlKind::GroupBox, " Installation directory ", 8, 97, 284, 32, 0});
        t.controls.push_back({106, ControlKind::Edit, "", 16, 109, 224, 13, platform::kStyleNone});
        addButton(t, 107, "Browse...", 240, 109, 44, 13);
        addPageButtons(t);
    } else if (name == "DLG_GROUP") {
        t = pageTemplate(name, "Program group");
        addStatic(t, 105, "Choose program group:", 12, 48, 276, 20);
        t.controls.push_back({106, ControlKind::Edit, "", 48, 60, 200, 13, platform::kStyleNone});
        t.controls.push_back({107, ControlKind::ListBox, "", 48, 76, 200, 86, platform::kStyleNone});
        addPageButtons(t);
    } else if (name == "DLG_START") {
        t = pageTemplate(name, "Start install");
        addStatic(t, 105,
                  "You are now ready to install %ProgramName%.||||Press the Next button to begin the installation or "
                  "the Back button to reenter the installation information.",
                  12, 82, 276, 34);
        addPageButtons(t);
    } else if (name == "DLG_PROGRESS") {
        t = pageTemplate(name, "Installing...");
        addStatic(t, 105,
                  "Please wait. There is an %ProgramName% installation in progress.||||If you want to interrupt "
                  "installation process, press the Cancel button. But in this case correct working of the program "
                  "is not guaranteed.",
                  16, 54, 268, 44);
        addStatic(t, 106, "", 16, 104, 268, 10);
        t.controls.push_back({107, ControlKind::ProgressBar, "", 28, 115, 244, 13, 0});
        addStatic(t, 108, "All files", 16, 135, 268, 10);
        t.controls.push_back({109, ControlKind::ProgressBar, "", 28, 146, 244, 13, 0});
        // Only Cancel is added. The page otherwise ends when pollCopy sees the copy finished.
        addPageButtons(t, false);
    } else if (name == "DLG_REBOOT") {
        t = pageTemplate(name, "Reboot computer?");
        addStatic(t, 105,
                  "Some components were not installed completely. For finishing installation it is necessary to "
                  "reboot your computer.",
                  12, 68, 276, 20);
        // The group-start style on the first radio button makes the two buttons one group.
        t.controls.push_back({106, ControlKind::RadioButton, "Yes, reboot my computer now", 28, 100, 260, 13,
                              platform::kStyleGroupStart});
        t.controls.push_back(
            {107, ControlKind::RadioButton, "No, i'll reboot my computer later", 28, 116, 264, 13, 0});
        addPageButtons(t);
    } else if (name == "DLG_FINISH") {
        t = pageTemplate(name, "Installation complete");
        addFinishControls(t, "%ProgramName% has been successfully installed.||||Press the OK button to exit Setup "
                             "program.");
    } else if (name == "DLG_NOTFINISH") {
        t = pageTemplate(name, "Installation uncomplete");
        addFinishControls(t, "%ProgramName% hasn't been properly installed and will not work correctly if you try "
                             "to use it.");
    } else {
        return false;
    }
    return true;
}

// --- shared helpers ------------------------------------------------------------------

std::thread::id& dialogThread() {
    // A default-constructed id means no dialog thread has been recorded yet.
    static std::thread::id id;
    return id;
}

void markDialogThread() { dialogThread() = std::this_thread::get_id(); }

bool onDialogThread() {
    // Before any thread is marked, every thread counts as the dialog thread, so AskVersionConflict
    // asks directly.
    return dialogThread() == std::thread::id() || dialogThread() == std::this_thread::get_id();
}

void announce(Dialog& dialog, const std::string& name) {
    // Calls the OnDialogShown hook, when one is set, just before each dialog runs.
    if (DialogState().OnDialogShown) DialogState().OnDialogShown(dialog, name);
}

void applyDialogFont(Dialog& dialog) {
    const TFontLook& font = DisplaySettings().DialogFont;
    dialog.setFont(font.Face, font.Size);
}

Fl_Window* ownerWindow() {
    TMainWindow* main = MainWindow();
    // A hidden or missing main window gives no owner.
    return main != nullptr && main->Visible() ? main->Window() : nullptr;
}

Fl_Window* ownerOf(Dialog* owner) { return owner != nullptr ? owner->window() : ownerWindow(); }

void repaintMainWindow() {
    if (TMainWindow* main = MainWindow(); main != nullptr && main->Visible()) main->Repaint();
}

// The text a readme or licence page shows; empty when its file is missing.
std::string languageTextFile(const std::string& base) {
    // The whole file is read in binary mode, with its bytes unchanged.
    std::ifstream in(HostPath(PageTextFile(base)), std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names of the subfolders of a folder, in the order the file system gives them.
TStrings subfolderNames(const std::string& folder) {
    TStrings names;
    if (folder.empty()) return names;
    const std::string host = HostPath(folder);
    std::error_code ec;
    // The error_code overloads end the walk quietly instead of throwing. An unreadable folder
    // gives a shorter or empty list.
    for (std::filesystem::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        std::string win;
        // Entries whose host path has no Windows form are left out.
        if (!platform::currentSystemRoot().toWindows(it->path().string(), win)) continue;
        names.push_back(ExtractFileName(win));
    }
    return names;
}

// --- one wizard page -----------------------------------------------------------------------

// A page while it is shown: the dialog and its page-specific handling.
class Page {
public:
    // All wiring happens in the constructor, so the dialog is complete before run is called.
    Page(const std::string& name, const DialogTemplate& t, bool first) : name_(name), dialog_(t) {
        initialise(first);
    }
    int run() {
        announce(dialog_, name_);
        // On the progress page the copy thread's Resume is called just before the modal loop
        // starts.
        if (name_ == "DLG_PROGRESS" && DialogState().CopyThread.Resume) DialogState().CopyThread.Resume();
        return dialog_.runModal(ownerWindow());
    }

private:
    void initialise(bool first) {
        applyDialogFont(dialog_);
        place();
        // The first page hides Back. RunSequence would ignore Back at index 0 anyway.
        if (first && dialog_.hasControl(kPageBack)) dialog_.setVisible(kPageBack, false);
        dialog_.setWindowIcon(ToDialogImage(MainIconImage()));
        const std::string title = LocalizeDialog(dialog_, name_);
        // The band shows the painted title instead of the control's own text.
        dialog_.setText(kTitleBand, "");
        const platform::PixelRect band = dialog_.controlRect(kTitleBand);
        // The band image is built from the control's pixel size, measured after the font and
        // placement have been applied above.
        dialog_.setImage(kTitleBand, ToDialogImage(BuildTitleBand(DisplaySettings(), band.width, band.height, name_,
                                                                  title)));
        if (dialog_.hasControl(kPageNext)) dialog_.focus(kPageNext);

        // The handlers capture this. The Page is a local that outlives the modal loop in
        // RunSequence.
        dialog_.onCommand(kPageBack, [this] { leave(kPageBack); });
        dialog_.onCommand(kPageNext, [this] { leave(kPageNext); });
        dialog_.onCommand(kPageCancel, [this] { confirmCancel(); });
        dialog_.onCommand(platform::kIdCancel, [this] { confirmCancel(); });
        dialog_.onCommand(platform::kIdOk, [] {});  // Enter on a page without a default button
        // The close button is treated like Cancel.
        dialog_.onClose([this] { confirmCancel(); });
        // Runs after the common wiring, so page-specific handlers for the same ids are registered
        // later than the general ones.
        initialisePage();
    }

    // The placement modes of [Display] DialogPosition over the main window's
    // client area (the screen when there is none).
    void place() {
        int W = 0, H = 0;
        if (TMainWindow* main = MainWindow()) {
            W = main->ClientWidth();
            H = main->ClientHeight();
        } else {
            platform::screenSize(W, H);
        }
        int x = 0, y = 0;
        PagePosition(DisplaySettings().DialogPositionX, DisplaySettings().DialogPositionY, W, H,
                     dialog_.clientWidth(), dialog_.clientHeight(), x, y);
        dialog_.moveTo(x, y);
    }

    void initialisePage() {
        TDialogState& state = DialogState();
        if (name_ == "DLG_LANGUAGE") {
            for (size_t i = 0; i < state.LanguageList.size(); ++i) {
                // The item data keeps the LanguageList index, so leave can map the selected row
                // back to its code.
                const int at = dialog_.addItem(106, LineValue(state.LanguageList[i]));
                dialog_.setItemData(106, at, static_cast<intptr_t>(i));
                // The current language is preselected.
                if (SameText(LineName(state.LanguageList[i]), CommonState().LangStr)) dialog_.setSelection(106, at);
            }
            dialog_.focus(106);
        } else if (name_ == "DLG_README" || name_ == "DLG_LICENSE") {
            dialog_.setText(106, languageTextFile(name_ == "DLG_README" ? "Readme" : "License"));
            // On the licence page the "No" button ends the page with kPageCancel without the
            // cancel question, and RunSequence then returns false.
            if (name_ == "DLG_LICENSE") dialog_.onCommand(kPageCancel, [this] { dialog_.end(kPageCancel); });
        } else if (name_ == "DLG_DIR") {
            // InstallPath may hold references, so it is expanded for display.
            dialog_.setText(106, ExpandText(CommonState().InstallPath));
            dialog_.selectText(106);
            dialog_.focus(106);
            dialog_.onCommand(107, [this] { browse(); });
        } else if (name_ == "DLG_GROUP") {
            dialog_.setText(106, GetVariable("ProgramGroup"));
            dialog_.focus(106);
            // The all-users menu is read before the user's. A name findItem already finds is not
            // added again.
            for (const char* variable : {"CommonProgramsMenu", "ProgramsMenu"})
                for (const std::string& folder : subfolderNames(GetVariable(variable)))
                    if (dialog_.findItem(107, folder) < 0) dialog_.addItem(107, folder);
            dialog_.onCommand(107, [this] {
                // Choosing a row copies its text into the edit field.
                if (dialog_.selection(107) >= 0) dialog_.setText(106, dialog_.text(107));
            });
        } else if (name_ == "DLG_PROGRESS") {
            // Both bars run from 0 to 100, the range of the polled percentages.
            for (int bar : {107, 109}) dialog_.setProgressRange(bar, 0, 100);
            dialog_.focus(kTitleBand);
            // The poll timer fires every 0.05 s, about 20 times a second, and is set only when a
            // Poll callback exists.
            if (state.CopyThread.Poll) dialog_.onTimer(0.05, [this] { pollCopy(); });
        } else if (name_ == "DLG_REBOOT") {
            // The radio button matching NeedReboot is preselected.
            dialog_.setChecked(state.NeedReboot ? 106 : 107, true);
        } else if (name_ == "DLG_FINISH" || name_ == "DLG_NOTFINISH") {
            dialog_.focus(104);
            // OK ends with kPageNext, so a finish page at the end of the sequence makes
            // RunSequence return true.
            dialog_.onCommand(104, [this] { dialog_.end(kPageNext); });
        }
    }

    void pollCopy() {
        TProgressView view;
        DialogState().CopyThread.Poll(view);
        // An empty action keeps the previous text. The control is set only when the text differs.
        if (!view.Action.empty() && view.Action != dialog_.text(106)) dialog_.setText(106, view.Action);
        dialog_.setProgress(107, view.FilePercent);
        dialog_.setProgress(109, view.TotalPercent);
        // The guard keeps a later timer tick from ending a dialog that has already ended.
        if (view.Finished && !dialog_.ended()) dialog_.end(kPageNext);
    }

    void browse() {
        std::string path = dialog_.text(106);
        // The edit's text is stored as InstallPath whether or not the browse is confirmed.
        CommonState().InstallPath = path;
        // Strings 200 and 201 of the page's section give the browser's caption and prompt.
        // Creating folders is allowed.
        if (BrowseForFolder(&dialog_, GetLangString(name_, 200), GetLangString(name_, 201), true, path))
            dialog_.setText(106, path);
    }

    // Back and Next: what the page stores, then the page ends.
    void leave(int result) {
        TDialogState& state = DialogState();
        if (name_ == "DLG_LANGUAGE") {
            const int at = dialog_.selection(106);
            // -1 is used when nothing is selected, and no language is set then.
            const intptr_t index = at >= 0 ? dialog_.itemData(106, at) : -1;
            if (index >= 0 && index < static_cast<intptr_t>(state.LanguageList.size())) {
                SetLanguage(LineName(state.LanguageList[static_cast<size_t>(index)]));
                // The variables were rebuilt: what earlier pages chose stays chosen.
                if (state.InstallPathChosen) SetPathVariable("InstallPath", CommonState().InstallPath);
                if (state.ProgramGroupChosen) SetVariable("ProgramGroup", state.ProgramGroup);
            }
        } else if (name_ == "DLG_DIR") {
            const std::string path = dialog_.text(106);
            // An empty folder is never stored; Next waits for one.
            if (path.empty()) {
                // Next keeps the page open while the field is empty. Back still leaves, storing
                // nothing.
                if (result == kPageNext) return;
            } else {
                CommonState().InstallPath = ExcludeTrailingBackslash(path);
                SetPathVariable("InstallPath", CommonState().InstallPath);
                state.InstallPathChosen = true;
            }
        } else if (name_ == "DLG_GROUP") {
            // The group is stored and marked chosen even when the field is empty.
            state.ProgramGroup = dialog_.text(106);
            state.ProgramGroupChosen = true;
            SetVariable("ProgramGroup", state.ProgramGroup);
        } else if (name_ == "DLG_REBOOT") {
            // Only the "Yes" radio button sets NeedReboot.
            state.NeedReboot = dialog_.isChecked(106);
        }
        dialog_.end(result);
    }

    // Cancel, Esc and the close button. On the progress page the copy thread
    // is held during the question and "Yes" only sets its cancel flag: the
    // thread then ends the page itself.
    void confirmCancel() {
        // Trace for the progress page with ConfirmCancel and a Cancel callback: the thread is
        // suspended and asked. On "No" the thread is resumed and the page stays. On "Yes" the
        // cancel flag is set and the thread is resumed, but the page is not ended here.
        const TCopyThreadControl& thread = DialogState().CopyThread;
        const bool progress = name_ == "DLG_PROGRESS";
        bool cancel = true;
        if (DialogState().ConfirmCancel) {
            if (progress && thread.Suspend) thread.Suspend();
            cancel = QuestionBox(cancelQuestion_);
            if (progress && cancel && thread.Cancel) thread.Cancel();
            if (progress && thread.Resume) thread.Resume();
        } else if (progress && thread.Cancel) {
            thread.Cancel();
        }
        // The page ends here unless it is the progress page with a Cancel callback. That page is
        // ended by pollCopy once the thread reports it finished.
        if (cancel && !(progress && thread.Cancel)) dialog_.end(kPageCancel);
    }

    std::string name_;
    Dialog dialog_;
    // The cancel question, read when the page opens: during the copy the
    // language file belongs to the copy thread.
    std::string cancelQuestion_ = GetMessage(1);
};

// --- the folder browser ---------------------------------------------------------------

constexpr int kBrowsePrompt = 100, kBrowseTree = 101, kBrowseCreate = 102;
constexpr int kBrowseOk = platform::kIdOk, kBrowseCancel = platform::kIdCancel;

// One line of the folder tree: a folder path ("" for My Computer) and its depth.
struct TreeEntry {
    std::string path;  // Windows path without a trailing '\' (a drive keeps "C:\")
    int depth;         // 0 My Computer, 1 drives, 2 their folders ...
};

// The folder a folder lies in ("C:\a\b" gives "C:\a", "C:\a" gives "C:\");
// "" for a drive root.
std::string parentFolder(const std::string& folder) {
    // "C:\a" gives "C:\", because the backslash is at index 2. "C:\" gives "" because its size is
    // 3. A path with no backslash also gives "".
    const size_t at = folder.find_last_of('\\');
    if (at == std::string::npos || folder.size() <= 3) return std::string();
    return at == 2 ? folder.substr(0, 3) : folder.substr(0, at);
}

// The browser's tree: My Computer, the drives, and below them the chain of
// the selected folder, each level with all its subfolders.
std::vector<TreeEntry> folderTree(const std::string& selected) {
    // The first entry is My Computer, with an empty path and depth 0.
    std::vector<TreeEntry> entries{{"", 0}};
    std::vector<std::string> chain;  // the selected folder and its ancestors, root first
    // "C:\a\b" yields the chain ["C:\", "C:\a", "C:\a\b"].
    for (std::string p = selected; !p.empty(); p = parentFolder(p)) chain.insert(chain.begin(), p);
    std::vector<std::string> drives;
    // Every letter A to Z is probed. Only existing roots appear.
    for (char d = 'A'; d <= 'Z'; ++d) {
        const std::string root = std::string(1, d) + ":\\";
        if (DirectoryExists(root)) drives.push_back(root);
    }
    // Children of a folder in tree order, descending into the chain.
    std::function<void(const std::string&, int)> expand = [&](const std::string& folder, int depth) {
        for (const std::string& name : subfolderNames(folder)) {
            // IncludeTrailingBackslash avoids doubling the backslash of a drive root such as
            // "C:\".
            const std::string child = IncludeTrailingBackslash(folder) + name;
            entries.push_back({child, depth});
            // Only children on the chain are opened further. Their siblings are listed one level
            // deep and stay closed.
            if (std::find_if(chain.begin(), chain.end(), [&](const std::string& c) { return SameText(c, child); }) !=
                chain.end())
                expand(child, depth + 1);
        }
    };
    for (const std::string& drive : drives) {
        entries.push_back({drive, 1});
        // Only the drive of the selected folder is expanded, and its folders start at depth 2.
        if (!chain.empty() && SameText(chain.front(), drive)) expand(drive, 2);
    }
    return entries;
}

class FolderBrowser {
public:
    FolderBrowser(const std::string& caption, const std::string& prompt, bool allowCreate, const std::string& path)
        : dialog_(browserTemplate()), allowCreate_(allowCreate) {
        applyDialogFont(dialog_);
        dialog_.setCaption(caption);
        dialog_.setText(kBrowsePrompt, prompt);
        // Strings 202 to 206 of the DLG_DIR section label the browser. The English fallbacks are
        // used when a string is empty.
        dialog_.setText(kBrowseOk, browserString(203, "OK"));
        dialog_.setText(kBrowseCancel, browserString(204, "Cancel"));
        dialog_.setText(kBrowseCreate, browserString(202, "Create..."));
        dialog_.setVisible(kBrowseCreate, allowCreate);
        dialog_.onCommand(kBrowseTree, [this] {
            const int at = dialog_.selection(kBrowseTree);
            // The item data indexes entries_. select rebuilds entries_, which is why it takes the
            // path by value.
            if (at >= 0) select(entries_[static_cast<size_t>(dialog_.itemData(kBrowseTree, at))].path);
        });
        dialog_.onCommand(kBrowseOk, [this] {
            // OK does nothing while My Computer is selected.
            if (!selected_.empty()) dialog_.end(kBrowseOk);
        });
        dialog_.onCommand(kBrowseCreate, [this] { create(); });
        std::string start;
        // When the path cannot be made full, start stays empty and My Computer is selected.
        if (!path.empty() && platform::currentSystemRoot().fullPath(path, start)) {
            // The nearest existing folder of the path.
            while (!start.empty() && !DirectoryExists(start)) start = parentFolder(start);
        }
        select(start);
    }

    // True with the chosen folder on OK; `created` when the "Create..." button
    // made a folder (the browser then opens again on it).
    bool run(Fl_Window* owner, std::string& path, bool& created) {
        announce(dialog_, "DLG_BROWSEFOLDER");
        const int result = dialog_.runModal(owner);
        // created is reported whatever the result. It is set only by create, which also ends with
        // OK.
        created = created_;
        if (result != kBrowseOk) return false;
        // The chosen folder is returned without a trailing backslash.
        path = ExcludeTrailingBackslash(selected_);
        return true;
    }

private:
    static DialogTemplate browserTemplate() {
        DialogTemplate t = baseTemplate("DLG_BROWSEFOLDER", 212, 236);
        t.caption = "Select directory";
        addStatic(t, kBrowsePrompt, "", 8, 6, 196, 20);
        t.controls.push_back({kBrowseTree, ControlKind::ListBox, "", 8, 28, 196, 176, platform::kStyleNone});
        addButton(t, kBrowseCreate, "Create...", 8, 214, 60, 14);
        addButton(t, kBrowseOk, "OK", 78, 214, 60, 14, true);
        addButton(t, kBrowseCancel, "Cancel", 144, 214, 60, 14);
        return t;
    }

    static std::string browserString(int number, const char* fallback) {
        const std::string text = GetLangString("DLG_DIR", number);
        return text.empty() ? std::string(fallback) : text;
    }

    // By value: the path may be an entry of the tree this rebuilds.
    void select(std::string path) {
        selected_ = path;
        entries_ = folderTree(path);
        dialog_.clearItems(kBrowseTree);
        for (size_t i = 0; i < entries_.size(); ++i) {
            const TreeEntry& e = entries_[i];
            std::string label = e.path.empty() ? std::string("My Computer")
                                : e.depth == 1 ? e.path.substr(0, 2)
                                               : ExtractFileName(e.path);
            // Each depth level indents by four spaces, so a depth 2 folder gets eight spaces.
            const int at = dialog_.addItem(kBrowseTree, std::string(static_cast<size_t>(e.depth) * 4, ' ') + label);
            dialog_.setItemData(kBrowseTree, at, static_cast<intptr_t>(i));
            // An empty path selects My Computer; otherwise the entry equal to the path is
            // selected.
            if (e.path.empty() ? path.empty() : SameText(e.path, path)) dialog_.setSelection(kBrowseTree, at);
        }
        // OK and "Create..." need a folder of the file system.
        dialog_.setEnabled(kBrowseOk, !selected_.empty());
        dialog_.setEnabled(kBrowseCreate, !selected_.empty());
    }

    void create() {
        if (!allowCreate_ || selected_.empty()) return;
        std::string name;
        if (!InputQuery(&dialog_, browserString(205, "Create directory"), browserString(206, "Name"), name) ||
            name.empty())
            return;
        const std::string folder = IncludeTrailingBackslash(selected_) + name;
        // A failed creation leaves the browser open on the same selection.
        if (!ForceDirectories(folder)) return;
        std::string full;
        // The full path is used when the system root can resolve it; otherwise the joined path is
        // kept.
        selected_ = platform::currentSystemRoot().fullPath(folder, full) ? full : folder;
        created_ = true;
        // Ending with OK and created_ set makes BrowseForFolder open a new browser on this folder.
        dialog_.end(kBrowseOk);
    }

    Dialog dialog_;
    bool allowCreate_;
    bool created_ = false;
    std::string selected_;
    std::vector<TreeEntry> entries_;
};

// --- the message window -------------------------------------------------------------------

constexpr int kMessageIcon = 100, kMessageText = 101;

struct MessageWindowState {
    std::unique_ptr<Dialog> dialog;   // DLG_MESSAGE once created
    int codePage = 0;                 // the code page it was made for
    int widthBeyondText = 0;          // window width minus the text control's width
    std::chrono::steady_clock::time_point shownAt;  // when it was last shown
    int minimumMs = 0;                // how long it stays at least
};

MessageWindowState& messageWindow() {
    static MessageWindowState state;
    return state;
}

}  // namespace

TDialogState& DialogState() {
    static TDialogState state;
    return state;
}

bool PageExists(const std::string& Name) {
    DialogTemplate t;
    return findTemplate(Name, t);
}

bool RunSequence() {
    TDialogState& state = DialogState();
    // An empty sequence counts as success, with nothing shown.
    if (state.Sequence.empty()) return true;
    if (!platform::dialogDisplayAvailable()) return false;
    // Recording the thread here routes later version questions from another thread to this one.
    markDialogThread();
    // Every run starts at the first page.
    state.Index = 0;
    for (;;) {
        const std::string name = state.Sequence[static_cast<size_t>(state.Index)];
        DialogTemplate t;
        // A page that cannot be shown ends the sequence rather than being tried again.
        if (!findTemplate(name, t)) return false;
        int result = kPageCancel;
        {
            Page page(name, t, state.Index == 0);
            result = page.run();
        }
        repaintMainWindow();
        if (result == kPageBack) {
            // Back on the first page keeps the index at 0 and shows that page again.
            if (state.Index > 0) --state.Index;
        } else if (result == kPageNext) {
            // Next on the last page completes the sequence.
            if (state.Index + 1 >= static_cast<int>(state.Sequence.size())) return true;
            ++state.Index;
        } else {
            // Cancel and any other result end the sequence as failed.
            return false;
        }
    }
}

bool RunSequence(const TStrings& Sequence) {
    DialogState().Sequence = Sequence;
    return RunSequence();
}

namespace {

TConflictAnswer askVersionConflictHere(const std::string& FileName) {
    DialogTemplate t = baseTemplate("DLG_VERSIONCONFLICT", 266, 124);
    t.caption = "File version conflict";
    addStatic(t, 101,
              "Copying file has the earlier version, than existing on your computer. It is recommended to keep an "
              "existing file.||||Keep existing file?",
              8, 8, 250, 44);
    addStatic(t, 103, "File name:", 8, 58, 50, 10);
    t.controls.push_back({104, ControlKind::Edit, "", 60, 56, 198, 12, platform::kStyleReadOnly});
    addStatic(t, 105, "Located in:", 8, 76, 50, 10);
    t.controls.push_back({106, ControlKind::Edit, "", 60, 74, 198, 12, platform::kStyleReadOnly});
    addButton(t, 107, "&Yes", 8, 102, 58, 14, true);
    addButton(t, 108, "Yes to &all", 72, 102, 58, 14);
    addButton(t, 109, "&No", 136, 102, 58, 14);
    addButton(t, 110, "N&o to all", 200, 102, 58, 14);
    Dialog dialog(t);
    applyDialogFont(dialog);
    dialog.setWindowIcon(ToDialogImage(MainIconImage()));
    LocalizeDialog(dialog, "DLG_VERSIONCONFLICT", false);
    const size_t slash = FileName.find_last_of('\\');
    // "C:\dir\f.dll" shows "f.dll" in "C:\dir". A name without a backslash shows itself with an
    // empty location.
    dialog.setText(104, slash == std::string::npos ? FileName : FileName.substr(slash + 1));
    dialog.setText(106, slash == std::string::npos ? std::string() : FileName.substr(0, slash));
    // The id is captured by value, so each button ends the dialog with its own id.
    for (int id = 107; id <= 110; ++id) dialog.onCommand(id, [&dialog, id] { dialog.end(id); });
    // Esc and the close button keep the existing file, the recommended answer.
    dialog.onCommand(platform::kIdCancel, [&dialog] { dialog.end(107); });
    dialog.onClose([&dialog] { dialog.end(107); });
    announce(dialog, "DLG_VERSIONCONFLICT");
    switch (dialog.runModal(ownerWindow())) {
        case 108: return TConflictAnswer::YesToAll;
        case 109: return TConflictAnswer::No;
        case 110: return TConflictAnswer::NoToAll;
        // 107, Esc and the close button all mean keep the existing file.
        default: return TConflictAnswer::Yes;
    }
}

}  // namespace

TConflictAnswer AskVersionConflict(const std::string& FileName) {
    // Without a display the answer is Yes, keeping the existing file.
    if (!platform::dialogDisplayAvailable()) return TConflictAnswer::Yes;
    if (onDialogThread()) return askVersionConflictHere(FileName);
    // From the copy thread: the dialog thread asks, the copy thread waits.
    auto answer = std::make_shared<std::promise<TConflictAnswer>>();
    std::future<TConflictAnswer> result = answer->get_future();
    platform::postToDialogThread([answer, FileName] { answer->set_value(askVersionConflictHere(FileName)); });
    // The calling thread blocks until the dialog thread has answered.
    return result.get();
}

bool BrowseForFolder(Dialog* Owner, const std::string& Caption, const std::string& Prompt, bool AllowCreate,
                     std::string& Path) {
    // Each pass builds a new browser. A folder made with "Create..." reopens the browser on it,
    // and the loop ends only on OK without creation or on cancel.
    std::string start = Path;
    for (;;) {
        bool created = false;
        std::string chosen;
        bool ok = false;
        {
            FolderBrowser browser(Caption, Prompt, AllowCreate, start);
            ok = browser.run(ownerOf(Owner), chosen, created);
        }
        if (!ok) return false;
        if (!created) {
            Path = chosen;
            return true;
        }
        start = chosen;  // open again on the new folder
    }
}

bool InputQuery(Dialog* Owner, const std::string& Caption, const std::string& Prompt, std::string& Text) {
    DialogTemplate t = baseTemplate("DLG_INPUTQUERYSTR", 206, 65);
    addStatic(t, 100, "", 8, 8, 190, 10);
    t.controls.push_back({101, ControlKind::Edit, "", 8, 20, 190, 13, platform::kStyleNone});
    addButton(t, 102, "OK", 48, 42, 50, 14, true);
    addButton(t, 103, "Cancel", 108, 42, 50, 14);
    Dialog dialog(t);
    applyDialogFont(dialog);
    LocalizeDialog(dialog, "DLG_INPUTQUERYSTR", false);
    dialog.setCaption(Caption);
    dialog.setText(100, Prompt);
    for (int id : {102, 103}) {
        const std::string label = GetLangString("DLG_DIR", id + 101);  // 203 OK, 204 Cancel
        if (!label.empty()) dialog.setText(id, label);
    }
    dialog.setText(101, Text);
    dialog.selectText(101);
    dialog.focus(101);
    dialog.onCommand(102, [&dialog] { dialog.end(102); });
    dialog.onCommand(103, [&dialog] { dialog.end(103); });
    dialog.onCommand(platform::kIdCancel, [&dialog] { dialog.end(103); });
    announce(dialog, "DLG_INPUTQUERYSTR");
    if (dialog.runModal(ownerOf(Owner)) != 102) return false;
    // At most the first 1024 bytes of the entry are kept.
    Text = dialog.text(101).substr(0, 1024);
    return true;
}

void ShowMessageDialog(const std::string& Text, int MinimumMs) {
    MessageWindowState& m = messageWindow();
    if (!platform::dialogDisplayAvailable()) return;
    markDialogThread();
    const int codePage = CharsetCodePage(CommonState().FontCharset);
    // The window is rebuilt when the charset's code page changes, since a template's code page is
    // fixed when it is built.
    if (!m.dialog || m.codePage != codePage) {
        DialogTemplate t = baseTemplate("DLG_MESSAGE", 276, 44);
        t.hasCaption = false;
        t.controls.push_back({kMessageIcon, ControlKind::Icon, "", 8, 12, 20, 20, platform::kStyleNone});
        addStatic(t, kMessageText, "", 36, 6, 232, 32,
                  kText | platform::kStyleCenter | platform::kStyleCenterImage);
        m.dialog = std::make_unique<Dialog>(t);
        m.codePage = codePage;
        applyDialogFont(*m.dialog);
        m.dialog->setImage(kMessageIcon, ToDialogImage(MainIconImage()));
        // The margin beside the text is measured once at creation and kept when the window is
        // resized.
        m.widthBeyondText = m.dialog->clientWidth() - m.dialog->controlRect(kMessageText).width;
        // The window has nothing to close.
        m.dialog->onCommand(platform::kIdCancel, [] {});
        m.dialog->onCommand(platform::kIdOk, [] {});
        m.dialog->onClose([] {});
    }
    Dialog& d = *m.dialog;
    int textWidth = 0, textHeight = 0;
    d.measureText(Text, 0, textWidth, textHeight);
    // The width is clamped to 50..300. A measured 20 becomes 50, and 420 becomes 300 with the text
    // wrapping.
    textWidth = std::max(50, std::min(textWidth, 300));
    platform::PixelRect r = d.controlRect(kMessageText);
    r.width = textWidth;
    // The client width follows the text width plus the stored margin. The height stays the
    // template's.
    d.setClientSize(textWidth + m.widthBeyondText, d.clientHeight());
    d.setControlRect(kMessageText, r);
    d.setText(kMessageText, Text);
    int sw = 0, sh = 0;
    platform::screenSize(sw, sh);
    // The window is centred on the screen, not on the owner.
    d.moveTo((sw - d.clientWidth()) / 2, (sh - d.clientHeight()) / 2);
    d.show(ownerWindow());
    // Pending dialog events are processed once before returning.
    platform::pumpDialogEvents();
    m.shownAt = std::chrono::steady_clock::now();
    m.minimumMs = MinimumMs;
}

void HideMessageDialog() {
    MessageWindowState& m = messageWindow();
    if (!m.dialog) return;
    const auto until = m.shownAt + std::chrono::milliseconds(m.minimumMs);
    // Waits out the rest of the minimum while handling events. Shown 300 ms ago with a minimum of
    // 1000 ms, it waits about 700 ms.
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now())
        platform::waitDialogEvents(std::chrono::duration<double>(until - now).count());
    // The dialog is ended but kept for reuse. Only DestroyMessageDialog frees it.
    m.dialog->end(0);
    repaintMainWindow();
    platform::pumpDialogEvents();
    // After hiding there is a fixed pause of 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Null before the first ShowMessageDialog and after DestroyMessageDialog.
Dialog* MessageDialog() { return messageWindow().dialog.get(); }

void DestroyMessageDialog() { messageWindow().dialog.reset(); }
