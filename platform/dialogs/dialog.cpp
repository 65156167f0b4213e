// FLTK side of the dialog layer. Each control kind maps to one FLTK widget:
// statics, icons and group boxes are drawn by small widgets of our own (so that
// '&' behaves as a mnemonic and '@' is plain text, as the programs expect),
// lists keep their entries in code-page form beside the widget, and radio
// buttons of one group share an invisible FLTK group so groups stay apart.
#include "platform/dialogs/dialog.h"

#include "platform/text/codepage.h"
#include "platform/text/line_breaks.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

// Labels drawn without FLTK's '@' symbols: program texts are plain text.
const Fl_Labeltype kPlainLabel = FL_FREE_LABELTYPE;

// Draws with the label's own font, size and colour, passing 0 for symbols so '@' sequences appear
// literally.
void drawPlainLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(static_cast<Fl_Color>(label->color));
    fl_draw(label->value, x, y, w, h, align, label->image, 0);
}

// Measures with the same font and the same 0 symbol flag, so layout matches what drawPlainLabel
// draws.
void measurePlainLabel(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    fl_measure(label->value, w, h, 0);
}

// Opens a display connection, trying again for a moment: a display that has
// just started (or is busy accepting other programs) may refuse a first try.
Display* connectToDisplay() {
    // Up to 50 tries 20 ms apart, about one second in all, and then nullptr.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            return display;
        }
        ::usleep(20000);
    }
    return nullptr;
}

// Runs once per process. ready is set before the connection attempt, so a later call never reopens
// the display, whatever the first attempt did.
void ensureToolkit() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    if (Display* display = connectToDisplay()) {
        // The connection opened here is handed to FLTK, so the toolkit uses it instead of opening
        // its own.
        fl_open_display(display);
    } else {
        fl_open_display();  // reports the missing display and ends the program
    }
    // Enables Fl::awake from worker threads (postToDialogThread).
    Fl::lock();
    // Every control and menu entry is given kPlainLabel in build and rebuildMenu; the Dialog
    // constructor calls this first, so the type is registered before any of them is drawn.
    Fl::set_labeltype(kPlainLabel, drawPlainLabel, measurePlainLabel);
    // The classic dialog face colour.
    Fl::background(212, 208, 200);
    Fl::background2(255, 255, 255);
}

// Menu entries treat '&' as a mnemonic; list entries show it as it is.
std::string escapeAmpersands(const std::string& text) {
    // "Save & Exit" becomes "Save && Exit", so the menu shows one literal '&' and no underline.
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// Case-insensitive order of sorted lists (ASCII letters fold; other bytes by value).
bool sortsBefore(const std::string& a, const std::string& b) {
    // "apple" sorts before "Banana" because 'a' < 'b', and "ab" before "abc" as the shorter
    // prefix. Entries equal apart from case are not "before" each other, so addItem places a new
    // one after its equals.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

class DialogWindow : public Fl_Double_Window {
public:
    // dialog_ is not owned; the Dialog owns this window.
    DialogWindow(int w, int h, Dialog* dialog) : Fl_Double_Window(w, h), dialog_(dialog) {}

    void show() override {
        Fl_Double_Window::show();
        // FLTK sets its own title when the window is mapped, so the legacy name is written again
        // afterwards.
        setLegacyName();
    }

    // FLTK stores the UTF-8 caption as the legacy title (WM_NAME) too, typed
    // as Latin-1 text, so tools that read only WM_NAME showed "Ã¡" for "á".
    // The title is stored again in the encoding that property names: Latin-1
    // where every character has one, compound text otherwise.
    void setLegacyName() {
        // Before the window is mapped it has no X window, so nothing is done; show and setCaption
        // call this again once one exists.
        if (!shown() || fl_display == nullptr) return;
        char* text = const_cast<char*>(label() != nullptr ? label() : "");
        XTextProperty property{};
        // XStdICCTextStyle gives Latin-1 (STRING) when every character fits and compound text
        // otherwise. A negative result means the conversion failed, and FLTK's title stays.
        if (Xutf8TextListToTextProperty(fl_display, &text, 1, XStdICCTextStyle, &property) < Success) return;
        XSetWMName(fl_display, fl_xid(this), &property);
        // Xlib allocated the property's value, so it is freed once set.
        XFree(property.value);
    }

    // Escape and Enter, pressed without Alt, Ctrl or Meta, become the dialog's cancel and default
    // actions and are reported as used; every other event goes to FLTK.
    int handle(int event) override {
        // Reached only when the focused control did not use the key itself.
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) &&
            !Fl::event_state(FL_ALT | FL_CTRL | FL_META)) {
            const int key = Fl::event_key();
            if (key == FL_Escape) {
                dialog_->handleEscapeKey();
                return 1;
            }
            if (key == FL_Enter || key == FL_KP_Enter) {
                dialog_->handleEnterKey();
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

private:
    Dialog* dialog_;
};

// Static text, icon or picture; optionally sunken or an etched separator line.
class StaticWidget : public Fl_Box {
public:
    // Unless kStyleNoPrefix is set, '&' in the label marks a mnemonic and "&&" shows one '&'.
    StaticWidget(int x, int y, int w, int h, uint32_t style) : Fl_Box(x, y, w, h), style_(style) {
        if (!(style & kStyleNoPrefix)) set_flag(SHORTCUT_LABEL);
    }
    // The picture is not owned; Control::picture keeps it alive while it is shown.
    void setPicture(Fl_RGB_Image* picture) {
        picture_ = picture;
        redraw();
    }

protected:
    void draw() override {
        // An etched line ignores the height and the label: a dark line with a white one just below
        // it, at the top edge.
        if (style_ & kStyleEtchedLine) {
            fl_color(FL_DARK3);
            fl_xyline(x(), y(), x() + w() - 1);
            fl_color(FL_WHITE);
            fl_xyline(x(), y() + 1, x() + w() - 1);
            return;
        }
        // A sunken control draws a one-pixel frame, and inset keeps the picture and text inside
        // it.
        const int inset = (style_ & kStyleSunken) ? 1 : 0;
        if (style_ & kStyleSunken) {
            fl_color(color());
            fl_rectf(x(), y(), w(), h());
            draw_box(FL_THIN_DOWN_FRAME, x(), y(), w(), h(), color());
        }
        if (picture_ != nullptr) {
            // A picture larger than the control, or centred so that it starts left of or above it,
            // is clipped to the control's inner area.
            fl_push_clip(x() + inset, y() + inset, w() - 2 * inset, h() - 2 * inset);
            int px = x() + inset;
            int py = y() + inset;
            if (style_ & kStyleCenterImage) {
                px = x() + (w() - picture_->w()) / 2;
                py = y() + (h() - picture_->h()) / 2;
            }
            picture_->draw(px, py);
            fl_pop_clip();
        }
        if (label() != nullptr && label()[0] != '\0') {
            // A centred picture style also centres the text block vertically.
            Fl_Align a = FL_ALIGN_INSIDE | FL_ALIGN_WRAP;
            // FLTK centres vertically by default, so text without the centred-picture style is
            // pinned to the top.
            if (!(style_ & kStyleCenterImage)) a |= FL_ALIGN_TOP;
            if (style_ & kStyleCenter) {
                a |= 0;  // centred horizontally is FLTK's default
            } else if (style_ & kStyleRight) {
                a |= FL_ALIGN_RIGHT;
            } else {
                a |= FL_ALIGN_LEFT;
            }
            // draw_label honours the SHORTCUT_LABEL flag set in the constructor, so mnemonics are
            // underlined.
            draw_label(x() + inset, y() + inset, w() - 2 * inset, h() - 2 * inset, a);
        }
    }

private:
    uint32_t style_;
    Fl_RGB_Image* picture_ = nullptr;
};

// Etched frame whose caption interrupts the top edge.
class GroupFrame : public Fl_Widget {
public:
    GroupFrame(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
        set_flag(SHORTCUT_LABEL);
        box(FL_NO_BOX);
    }
    // Every event is declined, so clicks reach the controls inside the frame.
    int handle(int) override { return 0; }

protected:
    void draw() override {
        fl_font(labelfont(), labelsize());
        const int textHeight = fl_height();
        const int top = y() + textHeight / 2;
        draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), color());
        if (label() != nullptr && label()[0] != '\0') {
            int tw = 0, th = 0;
            measure_label(tw, th);
            const int lx = x() + 7;
            fl_color(color());
            fl_rectf(lx - 2, y(), std::min(tw + 4, w() - 9), textHeight);
            draw_label(lx, y(), std::min(tw, w() - 11), textHeight, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        }
    }
};

// Push button; the default one carries a dark outline.
class PushWidget : public Fl_Button {
public:
    // isDefault comes from kStyleDefault in build.
    PushWidget(int x, int y, int w, int h, bool isDefault) : Fl_Button(x, y, w, h), default_(isDefault) {}
    bool isDefault() const { return default_; }

protected:
    void draw() override {
        if (default_) {
            Fl_Color saved = color();
            fl_color(FL_BLACK);
            fl_rect(x(), y(), w(), h());
            // Draw the button one pixel inside the outline.
            const int ox = x(), oy = y(), ow = w(), oh = h();
            // The widget is shrunk by a pixel on each side while Fl_Button::draw runs, so the
            // button lands inside the black outline; its real size is restored straight after.
            Fl_Widget::resize(ox + 1, oy + 1, ow - 2, oh - 2);
            Fl_Button::draw();
            Fl_Widget::resize(ox, oy, ow, oh);
            color(saved);
        } else {
            Fl_Button::draw();
        }
    }

private:
    bool default_;
};

// Declared here because its body needs Dialog::Control, which is defined below.
void widgetCallback(Fl_Widget* widget, void* data);

}  // namespace

// One control: its template, its widget and the data lists keep beside it.
struct Dialog::Control {
    ControlTemplate tmpl;                      // as given in the template
    Fl_Widget* widget = nullptr;               // owned by the window
    std::vector<std::string> items;            // list entries in the code page
    std::vector<intptr_t> itemData;            // a number per entry
    std::vector<std::string> menuLabels;       // drop-down entries as shown (UTF-8, '&' doubled)
    std::vector<Fl_Menu_Item> menu;            // drop-down menu array, terminated
    std::unique_ptr<Fl_Text_Buffer> buffer;    // multi-line edit text
    DialogImage image;                         // picture pixels (the RGB image points here)
    std::unique_ptr<Fl_RGB_Image> picture;     // picture shown by an icon or static
    int rangeMin = 0, rangeMax = 100;          // progress bar range
    int position = 0;                          // progress bar position
    Dialog* dialog = nullptr;                  // owner, for the widget callback
};

namespace {

// data is the Control passed in build; its template id goes to handleWidgetEvent, which drops
// negative ids.
void widgetCallback(Fl_Widget*, void* data) {
    auto* control = static_cast<Dialog::Control*>(data);
    control->dialog->handleWidgetEvent(control->tmpl.id);
}

}  // namespace

// The answer is worked out once and cached: DISPLAY must be non-empty and a connection must open.
// Later calls return the same answer even if the display comes or goes.
bool dialogDisplayAvailable() {
    static int available = -1;
    if (available < 0) {
        const char* name = std::getenv("DISPLAY");
        available = 0;
        if (name != nullptr && name[0] != '\0') {
            if (Display* d = connectToDisplay()) {
                XCloseDisplay(d);
                available = 1;
            }
        }
    }
    return available == 1;
}

void pumpDialogEvents() {
    // check handles pending events without waiting, and flush draws whatever is still pending.
    Fl::check();
    Fl::flush();
}

void waitDialogEvents(double seconds) { Fl::wait(seconds); }

namespace {

// Takes ownership of the function posted by postToDialogThread and deletes it after the call, so
// each posted function is freed exactly once, even an empty one.
void runPosted(void* data) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
    if (*work) (*work)();
}

}  // namespace

void postToDialogThread(std::function<void()> work) {
    auto* heap = new std::function<void()>(std::move(work));
    // A non-zero result means the message was not queued and runPosted will never run, so the
    // function is freed here.
    if (Fl::awake(runPosted, heap) != 0) {
        // The toolkit's queue is full; the work is dropped rather than run on the wrong thread.
        delete heap;
    }
}

void screenSize(int& width, int& height) {
    ensureToolkit();
    width = Fl::w();
    height = Fl::h();
}

// Order matters: the toolkit must be ready before the font is measured, and build converts dialog
// units with base_, so the base units must come before it.
Dialog::Dialog(const DialogTemplate& dialogTemplate) : template_(dialogTemplate) {
    ensureToolkit();
    const HostFont font = hostFontFor(template_.fontFace, template_.fontPoints);
    fontFace_ = font.face;
    fontPixels_ = font.pixels;
    fl_font(fontFace_, fontPixels_);
    // baseX comes from the rounded width of the 52 letters, passed to averageCharWidth; baseY is
    // the font's line height.
    base_.baseX = averageCharWidth(static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 0.5));
    base_.baseY = fl_height();
    build();
}

namespace {

void dialogTimer(void* data) {
    auto* dialog = static_cast<Dialog*>(data);
    dialog->runTimer();
}

}  // namespace

Dialog::~Dialog() {
    // The timer is removed first, so it cannot fire on a dialog being destroyed.
    Fl::remove_timeout(dialogTimer, this);
    // Widgets go first: multi-line edits still refer to their buffers.
    window_.reset();
    controls_.clear();
}

void Dialog::build() {
    // The group current before the call is restored at the end, so building a dialog while another
    // group is open leaves that group as it was.
    Fl_Group* savedCurrent = Fl_Group::current();
    Fl_Group::current(nullptr);  // a top-level window, never a child of another
    const int width = dluToPixelsX(template_.width, base_);
    const int height = dluToPixelsY(template_.height, base_);
    window_ = std::make_unique<DialogWindow>(width, height, this);
    window_->copy_label(toHost(template_.caption).c_str());
    if (!template_.hasCaption) window_->border(0);
    // The window manager's close button goes to sendClose.
    window_->callback([](Fl_Widget*, void* self) { static_cast<Dialog*>(self)->sendClose(); }, this);

    const auto& tmpls = template_.controls;
    Fl_Group* radioGroup = nullptr;
    for (size_t i = 0; i < tmpls.size(); ++i) {
        const ControlTemplate& t = tmpls[i];
        auto control = std::make_unique<Control>();
        control->tmpl = t;
        control->dialog = this;
        PixelRect r = dluRectToPixels(t.x, t.y, t.width, t.height, base_);
        const std::string label = toHost(t.text);

        // Any control other than a radio button ends the open radio run, so radio buttons with
        // another control between them are in separate groups.
        if (t.kind != ControlKind::RadioButton && radioGroup != nullptr) {
            radioGroup->end();
            radioGroup = nullptr;
        }
        Fl_Widget* w = nullptr;
        switch (t.kind) {
            case ControlKind::Static:
            case ControlKind::Icon: {
                auto* s = new StaticWidget(r.x, r.y, r.width, r.height, t.style);
                s->copy_label(label.c_str());
                w = s;
                break;
            }
            case ControlKind::GroupBox: {
                auto* g = new GroupFrame(r.x, r.y, r.width, r.height);
                g->copy_label(label.c_str());
                w = g;
                break;
            }
            case ControlKind::Edit: {
                // A multi-line edit gets a text buffer owned by its Control: a read-only one uses
                // a display, any other an editor.
                if (t.style & kStyleMultiLine) {
                    control->buffer = std::make_unique<Fl_Text_Buffer>();
                    Fl_Text_Display* d = (t.style & kStyleReadOnly)
                                             ? new Fl_Text_Display(r.x, r.y, r.width, r.height)
                                             : new Fl_Text_Editor(r.x, r.y, r.width, r.height);
                    d->buffer(control->buffer.get());
                    d->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
                    d->textfont(fontFace_);
                    d->textsize(fontPixels_);
                    d->box(FL_DOWN_BOX);
                    d->scrollbar_width(16);
                    if (t.style & kStyleReadOnly) d->color(FL_WHITE);
                    // The text is stored with LF breaks; text() turns them back into CR LF.
                    control->buffer->text(lfLineBreaks(label).c_str());
                    w = d;
                } else {
                    auto* in = new Fl_Input(r.x, r.y, r.width, r.height);
                    in->textfont(fontFace_);
                    in->textsize(fontPixels_);
                    in->value(label.c_str());
                    // FL_WHEN_CHANGED fires the callback on each edit, so the dialog gets a
                    // command for every change.
                    in->when(FL_WHEN_CHANGED);
                    if (t.style & kStyleReadOnly) {
                        in->readonly(1);
                        in->color(FL_BACKGROUND_COLOR);
                    }
                    w = in;
                }
                break;
            }
            case ControlKind::PushButton: {
                auto* b = new PushWidget(r.x, r.y, r.width, r.height, (t.style & kStyleDefault) != 0);
                b->copy_label(label.c_str());
                w = b;
                break;
            }
            case ControlKind::CheckBox: {
                auto* c = new Fl_Check_Button(r.x, r.y, r.width, r.height);
                c->copy_label(label.c_str());
                c->down_box(FL_DOWN_BOX);
                w = c;
                break;
            }
            case ControlKind::RadioButton: {
                // A new group starts when none is open or the template marks a group start; a
                // group-start button right after another run closes that run first.
                const bool startsGroup = radioGroup == nullptr || (t.style & kStyleGroupStart);
                if (startsGroup) {
                    if (radioGroup != nullptr) radioGroup->end();
                    // The invisible group spans this run of radio buttons.
                    PixelRect box = r;
                    // The box grows to cover this button and each following radio button up to the
                    // next group start or other control: buttons at (10,10,50,12) and
                    // (10,30,50,12) give (10,10,50,32).
                    for (size_t j = i + 1; j < tmpls.size() && tmpls[j].kind == ControlKind::RadioButton &&
                                           !(tmpls[j].style & kStyleGroupStart);
                         ++j) {
                        const PixelRect o =
                            dluRectToPixels(tmpls[j].x, tmpls[j].y, tmpls[j].width, tmpls[j].height, base_);
                        const int right = std::max(box.x + box.width, o.x + o.width);
                        const int bottom = std::max(box.y + box.height, o.y + o.height);
                        box.x = std::min(box.x, o.x);
                        box.y = std::min(box.y, o.y);
                        box.width = right - box.x;
                        box.height = bottom - box.y;
                    }
                    // A new Fl_Group becomes the current group, so the following radio buttons are
                    // created as its children, and FLTK's radio exclusivity works among one
                    // group's children.
                    radioGroup = new Fl_Group(box.x, box.y, box.width, box.height);
                    radioGroup->box(FL_NO_BOX);
                    radioGroup->resizable(nullptr);
                }
                auto* rb = new Fl_Round_Button(r.x, r.y, r.width, r.height);
                rb->type(FL_RADIO_BUTTON);
                rb->copy_label(label.c_str());
                w = rb;
                break;
            }
            case ControlKind::DropDownList: {
                // The closed list is one text line high; the template's height
                // is that of the open list.
                const int closed = std::min(r.height, base_.baseY + 8);
                auto* c = new Fl_Choice(r.x, r.y, r.width, closed);
                c->textfont(fontFace_);
                c->textsize(fontPixels_);
                c->down_box(FL_BORDER_BOX);
                // The menu starts as a single terminating item, and value(-1) means no entry is
                // selected.
                control->menu.assign(1, Fl_Menu_Item{});
                c->menu(control->menu.data());
                c->value(-1);
                w = c;
                break;
            }
            case ControlKind::ListBox: {
                auto* b = new Fl_Hold_Browser(r.x, r.y, r.width, r.height);
                // With format_char and column_char set to 0, entries are shown literally, without
                // '@' formatting or column splitting.
                b->format_char(0);
                b->column_char(0);
                b->textfont(fontFace_);
                b->textsize(fontPixels_);
                b->box(FL_DOWN_BOX);
                b->color(FL_WHITE);
                w = b;
                break;
            }
            case ControlKind::ProgressBar: {
                auto* p = new Fl_Progress(r.x, r.y, r.width, r.height);
                p->minimum(0);
                p->maximum(100);
                p->value(0);
                p->box(FL_THIN_DOWN_BOX);
                p->color(FL_BACKGROUND_COLOR);
                p->selection_color(fl_rgb_color(0, 0, 128));
                w = p;
                break;
            }
        }
        // Every widget gets the plain label type and the dialog's font, whatever its kind.
        w->labeltype(kPlainLabel);
        w->labelfont(fontFace_);
        w->labelsize(fontPixels_);
        // Statics, icons, group boxes and progress bars get no callback, so they never send
        // commands.
        if (t.kind != ControlKind::Static && t.kind != ControlKind::Icon && t.kind != ControlKind::GroupBox &&
            t.kind != ControlKind::ProgressBar) {
            w->callback(widgetCallback, control.get());
        }
        if (t.style & kStyleHidden) w->hide();
        if (t.style & kStyleDisabled) w->deactivate();
        control->widget = w;
        controls_.push_back(std::move(control));
    }
    // The last radio run is closed before the window itself is ended.
    if (radioGroup != nullptr) radioGroup->end();
    window_->end();
    window_->resizable(nullptr);
    Fl_Group::current(savedCurrent);
}

// --- running ---------------------------------------------------------------

void Dialog::placeForShow(Fl_Window* owner) {
    // A position set by moveTo wins. Otherwise the dialog is centred on a visible owner, or else
    // on the screen, and clamped to the screen: a 400-wide dialog over an owner at x=-100, 300
    // wide, gives -150, clamped to 0.
    if (positioned_) return;
    int sw = 0, sh = 0;
    screenSize(sw, sh);
    int x = (sw - window_->w()) / 2;
    int y = (sh - window_->h()) / 2;
    if (owner != nullptr && owner->shown() && owner->visible()) {
        x = owner->x() + (owner->w() - window_->w()) / 2;
        y = owner->y() + (owner->h() - window_->h()) / 2;
    }
    x = std::max(0, std::min(x, sw - window_->w()));
    y = std::max(0, std::min(y, sh - window_->h()));
    window_->position(x, y);
}

int Dialog::runModal(Fl_Window* owner) {
    ended_ = false;
    modal_ = true;
    // Cancel is the result unless end gives another, for example when the window goes away without
    // end.
    result_ = kIdCancel;
    window_->set_modal();
    placeForShow(owner);
    window_->show();
    // Waiting in 50 ms steps lets timers and posted work run; the loop ends when end is called or
    // the window is no longer shown.
    while (!ended_) {
        if (!window_->shown()) break;
        Fl::wait(0.05);
    }
    window_->hide();
    // The flush removes the window from the screen before the result is returned.
    Fl::flush();
    return result_;
}

int Dialog::runModal(Dialog& owner) { return runModal(owner.window()); }

void Dialog::show(Fl_Window* owner) {
    ended_ = false;
    // With modal_ false, OK and Cancel without handlers do not end the dialog (see sendCommand),
    // and show returns at once.
    modal_ = false;
    if (owner != nullptr) window_->set_non_modal();
    placeForShow(owner);
    window_->show();
    pumpDialogEvents();
}

void Dialog::end(int result) {
    result_ = result;
    ended_ = true;
    // Hiding the window also ends a runModal loop.
    window_->hide();
}

bool Dialog::isShown() const { return window_->shown() && window_->visible(); }

// --- events ----------------------------------------------------------------

void Dialog::onCommand(int id, Handler handler) { commandHandlers_[id] = std::move(handler); }

void Dialog::onClose(Handler handler) { closeHandler_ = std::move(handler); }

void Dialog::onTimer(double seconds, Handler handler) {
    // Any earlier timer is removed first; an empty handler just stops the timer.
    Fl::remove_timeout(dialogTimer, this);
    timerHandler_ = std::move(handler);
    timerSeconds_ = seconds;
    if (timerHandler_) Fl::add_timeout(seconds, dialogTimer, this);
}

void Dialog::runTimer() {
    // The repeat is scheduled before the handler runs, so a handler that calls onTimer can replace
    // or stop it, because onTimer removes this pending repeat.
    Fl::repeat_timeout(timerSeconds_, dialogTimer, this);
    // A copy, because the handler may replace itself through onTimer.
    Handler handler = timerHandler_;
    if (handler) handler();
}

// A handler for the id wins. Without one, a modal dialog ends on OK or Cancel with that id, and
// every other id is ignored.
void Dialog::sendCommand(int id) {
    auto it = commandHandlers_.find(id);
    if (it != commandHandlers_.end() && it->second) {
        // A copy: the handler may replace itself.
        Handler handler = it->second;
        handler();
        return;
    }
    if (modal_ && (id == kIdOk || id == kIdCancel)) end(id);
}

void Dialog::sendClose() {
    if (closeHandler_) {
        // A copy, because the handler may replace itself.
        Handler handler = closeHandler_;
        handler();
        return;
    }
    // Closing the window without a handler is a cancel, unless Cancel is disabled.
    if (Control* cancel = find(kIdCancel); cancel != nullptr && !cancel->widget->active()) return;
    sendCommand(kIdCancel);
}

void Dialog::handleWidgetEvent(int id) {
    // Controls without an id (negative) send nothing.
    if (id < 0) return;
    sendCommand(id);
}

// Enter goes to the focused push button, else to the first default push button, else to OK. A
// chosen button that is disabled or hidden takes the key without sending anything.
void Dialog::handleEnterKey() {
    // A focused push button takes Enter itself.
    for (const auto& c : controls_) {
        if (c->tmpl.kind == ControlKind::PushButton && c->widget == Fl::focus()) {
            if (c->widget->active_r() && c->widget->visible_r()) sendCommand(c->tmpl.id);
            return;
        }
    }
    for (const auto& c : controls_) {
        if (c->tmpl.kind == ControlKind::PushButton && (c->tmpl.style & kStyleDefault)) {
            if (c->widget->active_r() && c->widget->visible_r()) sendCommand(c->tmpl.id);
            return;
        }
    }
    sendCommand(kIdOk);
}

void Dialog::handleEscapeKey() {
    // Escape does nothing while Cancel exists and is disabled, as with closing the window.
    if (Control* cancel = find(kIdCancel); cancel != nullptr && !cancel->widget->active()) return;
    sendCommand(kIdCancel);
}

// --- controls --------------------------------------------------------------

Dialog::Control* Dialog::find(int id) const {
    // Negative ids never match, and with duplicate ids the first control wins.
    if (id < 0) return nullptr;
    for (const auto& c : controls_) {
        if (c->tmpl.id == id) return c.get();
    }
    return nullptr;
}

Dialog::Control& Dialog::get(int id) const {
    Control* c = find(id);
    // Every accessor below goes through get, so an unknown id throws out_of_range.
    if (c == nullptr) throw std::out_of_range("dialog has no control " + std::to_string(id));
    return *c;
}

bool Dialog::hasControl(int id) const { return find(id) != nullptr; }

std::string Dialog::toHost(const std::string& text) const {
    // Dialog texts are in the template's code page; the UTF-8 page passes through unchanged.
    if (template_.codePage == kCodePageUtf8) return text;
    return codePageToUtf8(text, template_.codePage);
}

std::string Dialog::fromHost(const std::string& text) const {
    if (template_.codePage == kCodePageUtf8) return text;
    return utf8ToCodePage(text, template_.codePage);
}

void Dialog::setText(int id, const std::string& text) {
    Control& c = get(id);
    const std::string host = toHost(text);
    switch (c.tmpl.kind) {
        case ControlKind::Edit:
            if (c.buffer) {
                c.buffer->text(lfLineBreaks(host).c_str());
            } else {
                static_cast<Fl_Input*>(c.widget)->value(host.c_str());
            }
            break;
        case ControlKind::DropDownList:
        case ControlKind::ListBox:
        case ControlKind::ProgressBar:
            break;  // these show no text of their own
        default:
            // copy_label makes FLTK keep its own copy; line breaks become LF for drawing.
            c.widget->copy_label(lfLineBreaks(host).c_str());
            break;
    }
    // The text is kept as given, in the code page, and text() returns it for label kinds; lists
    // and progress bars keep it too but show nothing.
    c.tmpl.text = text;
    c.widget->redraw();
}

// Edits are read live from the widget, lists return the selected entry's stored text ("" without a
// selection), and every other kind returns the text last set.
std::string Dialog::text(int id) const {
    const Control& c = get(id);
    switch (c.tmpl.kind) {
        case ControlKind::Edit:
            if (c.buffer) {
                char* raw = c.buffer->text();
                std::string value = raw != nullptr ? raw : "";
                std::free(raw);
                // Multi-line edits hand out their lines with "\r\n" breaks.
                std::string withBreaks;
                for (char ch : value) {
                    // "a\nb" becomes "a\r\nb".
                    if (ch == '\n') withBreaks += '\r';
                    withBreaks += ch;
                }
                return fromHost(withBreaks);
            }
            return fromHost(static_cast<Fl_Input*>(c.widget)->value());
        case ControlKind::DropDownList:
        case ControlKind::ListBox: {
            const int sel = selection(id);
            return sel >= 0 ? c.items[static_cast<size_t>(sel)] : std::string();
        }
        default:
            return c.tmpl.text;
    }
}

void Dialog::setChecked(int id, bool checked) {
    Control& c = get(id);
    // Only buttons have a checked state; for any other control the call is ignored.
    auto* b = dynamic_cast<Fl_Button*>(c.widget);
    if (b == nullptr) return;
    if (c.tmpl.kind == ControlKind::RadioButton && checked) {
        // setonly clears the other buttons of the same FLTK group, the invisible radio group made
        // in build.
        b->setonly();
    } else {
        // Unchecking a radio button clears only that one.
        b->value(checked ? 1 : 0);
    }
}

bool Dialog::isChecked(int id) const {
    const Control& c = get(id);
    auto* b = dynamic_cast<Fl_Button*>(c.widget);
    return b != nullptr && b->value() != 0;
}

void Dialog::setEnabled(int id, bool enabled) {
    Control& c = get(id);
    if (enabled) {
        c.widget->activate();
    } else {
        c.widget->deactivate();
    }
}

// active() reports the control's own flag, not whether its parents are active.
bool Dialog::isEnabled(int id) const { return get(id).widget->active() != 0; }

void Dialog::setVisible(int id, bool visible) {
    Control& c = get(id);
    if (visible) {
        c.widget->show();
    } else {
        c.widget->hide();
    }
    // The whole window is redrawn so the area under a hidden control is repainted.
    window_->redraw();
}

bool Dialog::isVisible(int id) const { return get(id).widget->visible() != 0; }

void Dialog::focus(int id) {
    Control& c = get(id);
    // If the widget declines focus through take_focus, focus is forced on it.
    if (!c.widget->take_focus()) Fl::focus(c.widget);
}

// -1 when focus is elsewhere or on a control without an id.
int Dialog::focusedId() const {
    const Fl_Widget* f = Fl::focus();
    if (f == nullptr) return -1;
    for (const auto& c : controls_) {
        if (c->widget == f && c->tmpl.id >= 0) return c->tmpl.id;
    }
    return -1;
}

void Dialog::selectText(int id, int start, int end) {
    Control& c = get(id);
    if (c.tmpl.kind != ControlKind::Edit) return;
    if (c.buffer) {
        const int length = c.buffer->length();
        // start is clamped to 0, and an end of -1 means the end of the text: for a length of 10,
        // (2, -1) selects 2 to 10.
        c.buffer->select(std::max(0, start), end < 0 ? length : std::min(end, length));
        return;
    }
    auto* in = static_cast<Fl_Input*>(c.widget);
    // The same clamping for one-line edits, with the cursor placed at the end of the range and the
    // mark at its start.
    const int length = in->size();
    // FLTK keeps the cursor at the first number and the other end at the second.
    in->position(end < 0 ? length : std::min(end, length), std::max(0, std::min(start, length)));
}

// --- lists -----------------------------------------------------------------

namespace {

// Labels are converted and '&'-escaped into menuLabels, which keep the menu's text pointers valid
// until the next rebuild. The menu ends with one empty item, and a selection still in range
// survives.
void rebuildMenu(Dialog::Control& c, const Dialog& d) {
    auto* choice = static_cast<Fl_Choice*>(c.widget);
    const int selected = choice->value();
    c.menuLabels.clear();
    for (const auto& item : c.items) c.menuLabels.push_back(escapeAmpersands(d.toHost(item)));
    c.menu.assign(c.items.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < c.items.size(); ++i) {
        c.menu[i].text = c.menuLabels[i].c_str();
        c.menu[i].labeltype_ = kPlainLabel;
    }
    choice->menu(c.menu.data());
    choice->value(selected < static_cast<int>(c.items.size()) ? selected : -1);
    choice->redraw();
}

}  // namespace

// A sorted list inserts after every entry the text does not sort before: with "a" and "c", adding
// "B" gives index 1. An unsorted list appends. Other kinds return -1.
int Dialog::addItem(int id, const std::string& text) {
    Control& c = get(id);
    if (c.tmpl.kind != ControlKind::DropDownList && c.tmpl.kind != ControlKind::ListBox) return -1;
    size_t index = c.items.size();
    if (c.tmpl.style & kStyleSorted) {
        index = 0;
        while (index < c.items.size() && !sortsBefore(text, c.items[index])) ++index;
    }
    if (c.tmpl.kind == ControlKind::DropDownList) {
        // Keep the selected entry selected when an entry goes in before it.
        auto* choice = static_cast<Fl_Choice*>(c.widget);
        int selected = choice->value();
        c.items.insert(c.items.begin() + static_cast<long>(index), text);
        c.itemData.insert(c.itemData.begin() + static_cast<long>(index), 0);
        // A selection at or after the insertion point moves down one.
        if (selected >= static_cast<int>(index)) ++selected;
        // The selection is cleared before the rebuild and set to the shifted index afterwards.
        choice->value(-1);
        rebuildMenu(c, *this);
        choice->value(selected);
    } else {
        c.items.insert(c.items.begin() + static_cast<long>(index), text);
        c.itemData.insert(c.itemData.begin() + static_cast<long>(index), 0);
        auto* b = static_cast<Fl_Hold_Browser*>(c.widget);
        // Browser lines count from 1, so entry index goes to line index + 1.
        b->insert(static_cast<int>(index) + 1, toHost(text).c_str());
    }
    return static_cast<int>(index);
}

void Dialog::clearItems(int id) {
    Control& c = get(id);
    c.items.clear();
    c.itemData.clear();
    if (c.tmpl.kind == ControlKind::DropDownList) {
        static_cast<Fl_Choice*>(c.widget)->value(-1);
        // An empty rebuild leaves only the terminating item; for kinds other than lists, only the
        // stored vectors are emptied.
        rebuildMenu(c, *this);
    } else if (c.tmpl.kind == ControlKind::ListBox) {
        static_cast<Fl_Hold_Browser*>(c.widget)->clear();
    }
}

int Dialog::itemCount(int id) const { return static_cast<int>(get(id).items.size()); }

std::string Dialog::itemText(int id, int index) const {
    const Control& c = get(id);
    if (index < 0 || index >= static_cast<int>(c.items.size())) return std::string();
    return c.items[static_cast<size_t>(index)];
}

int Dialog::selection(int id) const {
    const Control& c = get(id);
    if (c.tmpl.kind == ControlKind::DropDownList) {
        const int v = static_cast<Fl_Choice*>(c.widget)->value();
        return (v >= 0 && v < static_cast<int>(c.items.size())) ? v : -1;
    }
    if (c.tmpl.kind == ControlKind::ListBox) {
        // The browser's 1-based line, or 0 for none, becomes the 0-based index, or -1.
        return static_cast<Fl_Hold_Browser*>(c.widget)->value() - 1;
    }
    return -1;
}

void Dialog::setSelection(int id, int index) {
    Control& c = get(id);
    const bool valid = index >= 0 && index < static_cast<int>(c.items.size());
    if (c.tmpl.kind == ControlKind::DropDownList) {
        static_cast<Fl_Choice*>(c.widget)->value(valid ? index : -1);
        c.widget->redraw();
    } else if (c.tmpl.kind == ControlKind::ListBox) {
        auto* b = static_cast<Fl_Hold_Browser*>(c.widget);
        if (valid) {
            b->value(index + 1);
            // middleline scrolls the chosen line to the middle of the view.
            b->middleline(index + 1);
        } else {
            b->deselect();
        }
    }
}

// An exact, case-sensitive comparison with the stored code-page text; the first match wins.
int Dialog::findItem(int id, const std::string& text) const {
    const Control& c = get(id);
    for (size_t i = 0; i < c.items.size(); ++i) {
        if (c.items[i] == text) return static_cast<int>(i);
    }
    return -1;
}

void Dialog::setItemData(int id, int index, intptr_t data) {
    Control& c = get(id);
    // An index out of range is ignored; new entries start with 0.
    if (index >= 0 && index < static_cast<int>(c.itemData.size())) c.itemData[static_cast<size_t>(index)] = data;
}

intptr_t Dialog::itemData(int id, int index) const {
    const Control& c = get(id);
    if (index < 0 || index >= static_cast<int>(c.itemData.size())) return 0;
    return c.itemData[static_cast<size_t>(index)];
}

// --- progress and pictures --------------------------------------------------

void Dialog::setProgressRange(int id, int minimum, int maximum) {
    Control& c = get(id);
    if (c.tmpl.kind != ControlKind::ProgressBar) return;
    c.rangeMin = minimum;
    // A maximum not above the minimum collapses the range to the minimum; FLTK then gets min+1 so
    // its range is never empty, and the position is clamped again.
    c.rangeMax = maximum > minimum ? maximum : minimum;
    auto* p = static_cast<Fl_Progress*>(c.widget);
    p->minimum(static_cast<float>(c.rangeMin));
    p->maximum(static_cast<float>(c.rangeMax == c.rangeMin ? c.rangeMin + 1 : c.rangeMax));
    setProgress(id, c.position);
}

void Dialog::setProgress(int id, int position) {
    Control& c = get(id);
    if (c.tmpl.kind != ControlKind::ProgressBar) return;
    // Clamped into the range: with 0 to 50, a position of 80 becomes 50.
    c.position = std::max(c.rangeMin, std::min(position, c.rangeMax));
    static_cast<Fl_Progress*>(c.widget)->value(static_cast<float>(c.position));
}

int Dialog::progress(int id) const { return get(id).position; }

void Dialog::setImage(int id, const DialogImage& image) {
    Control& c = get(id);
    // Only static and icon controls show pictures; other kinds ignore the call.
    auto* s = dynamic_cast<StaticWidget*>(c.widget);
    if (s == nullptr) return;
    // RGBA needs width * height * 4 bytes; a smaller or empty image removes the picture.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        s->setPicture(nullptr);
        c.picture.reset();
        return;
    }
    // The widget drops the old picture before it is replaced, so it never draws a freed one; the
    // new image reads the pixels kept in c.image.
    s->setPicture(nullptr);
    c.image = image;
    c.picture = std::make_unique<Fl_RGB_Image>(c.image.rgba.data(), c.image.width, c.image.height, 4);
    s->setPicture(c.picture.get());
}

void Dialog::setWindowIcon(const DialogImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        return;
    }
    // Fl_Window::icon copies the picture.
    Fl_RGB_Image picture(image.rgba.data(), image.width, image.height, 4);
    // An image too small for its size leaves the icon as it was.
    window_->icon(&picture);
}

// --- the window ---------------------------------------------------------------

void Dialog::setCaption(const std::string& caption) {
    template_.caption = caption;
    window_->copy_label(toHost(caption).c_str());
    // The legacy title is written again for the new caption.
    static_cast<DialogWindow*>(window_.get())->setLegacyName();
}

std::string Dialog::caption() const { return template_.caption; }

// Only fonts change: the dialog's base units are not recomputed, so controls keep their positions
// and sizes.
void Dialog::setFont(const std::string& face, int points) {
    const HostFont font = hostFontFor(face, points);
    fontFace_ = font.face;
    fontPixels_ = font.pixels;
    for (const auto& c : controls_) {
        c->widget->labelfont(fontFace_);
        c->widget->labelsize(fontPixels_);
        // A text editor is also a text display, so it takes the second branch.
        if (auto* in = dynamic_cast<Fl_Input*>(c->widget)) {
            in->textfont(fontFace_);
            in->textsize(fontPixels_);
        } else if (auto* d = dynamic_cast<Fl_Text_Display*>(c->widget)) {
            d->textfont(fontFace_);
            d->textsize(fontPixels_);
        } else if (auto* m = dynamic_cast<Fl_Choice*>(c->widget)) {
            m->textfont(fontFace_);
            m->textsize(fontPixels_);
        } else if (auto* b = dynamic_cast<Fl_Hold_Browser*>(c->widget)) {
            b->textfont(fontFace_);
            b->textsize(fontPixels_);
        }
    }
    window_->redraw();
}

PixelRect Dialog::controlRect(int id) const {
    const Fl_Widget* w = get(id).widget;
    return PixelRect{w->x(), w->y(), w->w(), w->h()};
}

void Dialog::setControlRect(int id, const PixelRect& rect) {
    Fl_Widget* w = get(id).widget;
    w->resize(rect.x, rect.y, rect.width, rect.height);
    window_->redraw();
}

void Dialog::measureText(const std::string& text, int wrapWidth, int& width, int& height) const {
    fl_font(fontFace_, fontPixels_);
    const std::string host = lfLineBreaks(toHost(text));
    // A positive wrapWidth wraps lines at that width, and 0 measures without wrapping; both
    // numbers come back in pixels.
    width = wrapWidth > 0 ? wrapWidth : 0;
    height = 0;
    fl_measure(host.c_str(), width, height, 0);
}

int Dialog::clientWidth() const { return window_->w(); }

int Dialog::clientHeight() const { return window_->h(); }

void Dialog::setClientSize(int width, int height) {
    // Equal minimum and maximum fix the window at this size, so the user cannot resize it.
    window_->size_range(width, height, width, height);
    window_->size(width, height);
}

void Dialog::moveTo(int x, int y) {
    // positioned_ stops placeForShow from centring the dialog later.
    positioned_ = true;
    window_->position(x, y);
}

int Dialog::screenX() const { return window_->x(); }

int Dialog::screenY() const { return window_->y(); }

// runModal(Dialog&) passes this window as the owner.
Fl_Window* Dialog::window() const { return window_.get(); }

Fl_Widget* Dialog::widget(int id) const { return get(id).widget; }

}  // namespace platform
