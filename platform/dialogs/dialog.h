// A dialog built from a template (dialog_template.h) on the FLTK toolkit.
//
// The dialog owns one window with its controls, addressed by control id. Texts
// passed in and out are in the template's code page; the conversion to the
// toolkit's UTF-8 happens inside. Events reach the program as handlers:
//   - a command per control id: a push button was pressed, a check box or
//     radio button was clicked, a list's selection changed, an edit's text
//     changed;
//   - Enter presses the focused push button, else the default button (or sends
//     kIdOk when the dialog has none); Esc sends kIdCancel;
//   - the title bar's close button is its own event (onClose).
// Without a handler, kIdOk and kIdCancel end a modal dialog with their id as
// the result (a modeless dialog ignores them), and closing the window behaves
// like kIdCancel.
//
// A dialog is modal (runModal returns when the dialog ends) or modeless (show,
// then the program pumps events with pumpDialogEvents while it works).
#pragma once

#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/dialog_units.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Fl_Widget;
class Fl_Window;
class Fl_RGB_Image;

namespace platform {

// A picture for an icon control, a static control or the window icon.
struct DialogImage {
    int width = 0, height = 0;   // size in pixels
    std::vector<uint8_t> rgba;   // width * height pixels, 4 bytes each, rows top to bottom
};

// True when a display can be opened (DISPLAY set and reachable). Programs and
// tests check this before creating a dialog: the toolkit ends the process
// when it finds no display.
bool dialogDisplayAvailable();

// Processes pending events and redraws without waiting; modeless dialogs stay
// responsive while the program calls this between steps of its work.
void pumpDialogEvents();

// Waits up to `seconds` for events and processes them.
void waitDialogEvents(double seconds);

// Runs `work` on the thread that shows the dialogs, during its next event
// processing (a modal loop or pumpDialogEvents). Safe to call from any
// thread: worker threads report progress to a dialog this way and never touch
// the toolkit themselves. Call dialogDisplayAvailable() and create the first
// dialog on the dialog thread before starting workers.
void postToDialogThread(std::function<void()> work);

// Size of the screen the dialogs appear on, in pixels.
void screenSize(int& width, int& height);

class Dialog {
public:
    using Handler = std::function<void()>;

    explicit Dialog(const DialogTemplate& dialogTemplate);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // --- running -----------------------------------------------------------
    // Shows the dialog modally over `owner` (centred on it; on the screen when
    // there is no visible owner) and processes events until end() is called.
    // Returns the value passed to end().
    int runModal(Fl_Window* owner = nullptr);
    int runModal(Dialog& owner);
    // Shows the dialog without blocking (modeless); the program pumps events.
    void show(Fl_Window* owner = nullptr);
    // Ends the dialog: a modal loop returns `result`, a modeless dialog hides.
    void end(int result);
    bool ended() const { return ended_; }
    int result() const { return result_; }
    bool isShown() const;

    // --- events ------------------------------------------------------------
    void onCommand(int id, Handler handler);
    void onClose(Handler handler);
    // Sends a command as if the control had been used: runs its handler, or
    // the default action for kIdOk and kIdCancel.
    void sendCommand(int id);
    // The title bar's close button.
    void sendClose();
    // Runs `handler` on the dialog thread every `seconds` while the dialog
    // exists (a page polling work that another thread does); one per dialog.
    void onTimer(double seconds, Handler handler);

    // --- controls by id ----------------------------------------------------
    bool hasControl(int id) const;
    void setText(int id, const std::string& text);
    std::string text(int id) const;
    void setChecked(int id, bool checked);
    bool isChecked(int id) const;
    void setEnabled(int id, bool enabled);
    bool isEnabled(int id) const;
    void setVisible(int id, bool visible);
    bool isVisible(int id) const;
    void focus(int id);
    int focusedId() const;  // -1 when no addressable control has the focus
    // Selects characters [start, end) of an edit; end -1 means to the end.
    void selectText(int id, int start = 0, int end = -1);

    // Lists (drop-down lists and list boxes). Indexes count from 0; -1 is "no
    // selection". A sorted list inserts in case-insensitive order (ASCII
    // letters fold; other bytes order by their code-page value), after equal
    // entries, and returns the index the entry got.
    int addItem(int id, const std::string& text);
    void clearItems(int id);
    int itemCount(int id) const;
    std::string itemText(int id, int index) const;
    int selection(int id) const;
    void setSelection(int id, int index);
    // Finds an entry by its exact text; -1 when absent.
    int findItem(int id, const std::string& text) const;
    // A number remembered with each entry (0 until set).
    void setItemData(int id, int index, intptr_t data);
    intptr_t itemData(int id, int index) const;

    // Progress bars: range and position (default range 0 to 100).
    void setProgressRange(int id, int minimum, int maximum);
    void setProgress(int id, int position);
    int progress(int id) const;

    // Pictures on icon and static controls (drawn at the top-left corner, or
    // centred with kStyleCenterImage), and the window icon.
    void setImage(int id, const DialogImage& image);
    void setWindowIcon(const DialogImage& image);

    // --- the window --------------------------------------------------------
    void setCaption(const std::string& caption);
    std::string caption() const;
    // Applies a font to the dialog and every control without moving anything.
    void setFont(const std::string& face, int points);
    PixelRect controlRect(int id) const;
    void setControlRect(int id, const PixelRect& rect);
    // Pixel width and height a text needs in the dialog font (wrapped at
    // `wrapWidth` pixels when it is above 0).
    void measureText(const std::string& text, int wrapWidth, int& width, int& height) const;
    int clientWidth() const;
    int clientHeight() const;
    void setClientSize(int width, int height);
    // Top-left corner of the window on the screen.
    void moveTo(int x, int y);
    int screenX() const;
    int screenY() const;
    const DialogBaseUnits& baseUnits() const { return base_; }
    const DialogTemplate& dialogTemplate() const { return template_; }

    // The toolkit objects, for owners, screenshots and test drivers.
    Fl_Window* window() const;
    Fl_Widget* widget(int id) const;

    // Text conversion at the toolkit boundary.
    std::string toHost(const std::string& text) const;
    std::string fromHost(const std::string& text) const;

    // Entry points of the toolkit side (not for programs).
    struct Control;
    void handleWidgetEvent(int id);
    void handleEnterKey();
    void handleEscapeKey();
    void runTimer();

private:
    Control* find(int id) const;
    Control& get(int id) const;
    void build();
    void placeForShow(Fl_Window* owner);

    DialogTemplate template_;
    DialogBaseUnits base_;
    int fontFace_ = 0;
    int fontPixels_ = 11;
    std::unique_ptr<Fl_Window> window_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<int, Handler> commandHandlers_;
    Handler closeHandler_;
    Handler timerHandler_;
    double timerSeconds_ = 0;
    std::unique_ptr<Fl_RGB_Image> windowIcon_;
    bool ended_ = false;
    int result_ = 0;
    bool positioned_ = false;
    bool modal_ = false;
};

}  // namespace platform
