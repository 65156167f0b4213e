/*
 * Scripts a dialog from inside its own process. runModalScripted enters the dialog's modal loop
 * and lets FLTK timers run the caller's steps one at a time, with a watchdog timer that ends the
 * dialog if nothing else does. The input helpers fake user actions by filling FLTK's event globals
 * and calling Fl::handle. The close button is the exception: it goes through the X server as a
 * client message. Pictures come either from redrawing one window into an offscreen surface or from
 * reading the X root window, and are written through writePngFile.
 */
#include "platform/dialogs/dialog_driver.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>


#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/png/png_file.h"

namespace platform {

namespace {

// State shared by runModalScripted and the step timer. It lives on runModalScripted's stack, so
// its timer has to be removed before that function returns.
struct Script {
    Dialog* dialog = nullptr;
    const std::vector<std::function<void()>>* steps = nullptr;
    size_t next = 0;
};

// Runs one step per timer tick. While the window is not shown yet it polls every 0.02 s. After
// that it runs the next step and schedules itself 0.05 s later, so FLTK handles that step's events
// before the next one. With three steps they run about 0.05 s apart, and no timer is left after
// the third.
void runNextStep(void* data) {
    auto* script = static_cast<Script*>(data);
    if (script->dialog->ended()) return;
    if (!script->dialog->isShown()) {
        Fl::repeat_timeout(0.02, runNextStep, data);
        return;
    }
    if (script->next >= script->steps->size()) return;
    const size_t index = script->next++;
    (*script->steps)[index]();
    if (script->next < script->steps->size()) Fl::add_timeout(0.05, runNextStep, data);
}

// Ends only a dialog that is still running, so an end code already set by a step is kept.
void watchdog(void* data) {
    auto* dialog = static_cast<Dialog*>(data);
    if (!dialog->ended()) dialog->end(kDriverTimedOut);
}


}  // namespace

// Both timers are added before runModal blocks and removed after it returns, because they point at
// the local Script and at dialog. The watchdog counts from this call. The result is the code the
// dialog ended with: a step's code or kDriverTimedOut.
int runModalScripted(Dialog& dialog, const std::vector<std::function<void()>>& steps, double watchdogSeconds) {
    Script script;
    script.dialog = &dialog;
    script.steps = &steps;
    Fl::add_timeout(0.05, runNextStep, &script);
    Fl::add_timeout(watchdogSeconds, watchdog, &dialog);
    const int result = dialog.runModal();
    Fl::remove_timeout(runNextStep, &script);
    Fl::remove_timeout(watchdog, &dialog);
    return result;
}

void settle(double seconds) {
    Fl::flush();
    Fl::wait(seconds);
}

// The click lands on the widget's centre. Widget coordinates are relative to the window, and the
// root coordinates add the window's position. Button 1 is held in e_state only for the push, and
// e_is_click with e_clicks 0 makes it a single click. id must name an existing widget, because the
// pointer is used unchecked.
void clickControl(Dialog& dialog, int id) {
    Fl_Widget* w = dialog.widget(id);
    Fl_Window* win = dialog.window();
    Fl::e_x = w->x() + w->w() / 2;
    Fl::e_y = w->y() + w->h() / 2;
    Fl::e_x_root = win->x() + Fl::e_x;
    Fl::e_y_root = win->y() + Fl::e_y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, win);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, win);
}

void pressKey(Dialog& dialog, int key, int state) { pressKey(dialog.window(), key, state); }

// Keys 1..127 carry themselves as text, Escape carries 27 and either Enter carries '\r'. Other
// keys, such as function keys, get empty text and length 0. The buffer is static so that e_text
// stays valid after the call returns.
void pressKey(Fl_Window* window, int key, int state) {
    static char text[2];
    text[0] = (key > 0 && key < 128) ? static_cast<char>(key) : '\0';
    if (key == FL_Escape) text[0] = 27;
    if (key == FL_Enter || key == FL_KP_Enter) text[0] = '\r';
    text[1] = '\0';
    Fl::e_keysym = key;
    Fl::e_state = state;
    Fl::e_text = text;
    Fl::e_length = text[0] != '\0' ? 1 : 0;
    Fl::handle(FL_KEYBOARD, window);
    // Cleared so that modifiers do not stick to later events.
    Fl::e_state = 0;
}

void clickCloseButton(Dialog& dialog) {
    clickCloseButton(dialog.window());
    // Let the toolkit read the message and run the close handling.
    for (int i = 0; i < 20 && dialog.window()->shown() && !dialog.ended(); ++i) Fl::wait(0.01);
}

void clickCloseButton(Fl_Window* win) {
    if (!win->shown()) return;
    // The same client message a window manager sends for its close button.
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(win);
    event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, fl_xid(win), False, NoEventMask, &event);
    XFlush(fl_display);
}

void chooseItem(Dialog& dialog, int id, int index) {
    Fl_Widget* w = dialog.widget(id);
    dialog.setSelection(id, index);
    // The toolkit reports a user's pick through the widget's callback.
    w->do_callback();
}

bool saveDialogPicture(Dialog& dialog, const std::string& pngPath) { return saveWindowPicture(dialog.window(), pngPath); }

bool saveWindowPicture(Fl_Window* win, const std::string& pngPath) {
    if (win == nullptr || !win->shown()) return false;
    // Drawn into an offscreen image rather than read from the screen, so
    // windows of other programs lying over the dialog do not spoil it.
    const int w = win->w(), h = win->h();
    std::unique_ptr<Fl_RGB_Image> image;
    {
        Fl_Image_Surface surface(w, h);
        surface.set_current();
        // The background is painted first, so parts the window leaves undrawn come out in the
        // background colour.
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(0, 0, w, h);
        surface.draw(win);
        image.reset(surface.image());
        // The display device is made current again before the surface is destroyed at the end of
        // the block.
        Fl_Display_Device::display_device()->set_current();
    }
    // Rejects an image of the wrong size, one with fewer than 3 channels, or one without pixel
    // data.
    if (!image || image->w() != w || image->h() != h || image->d() < 3 || image->count() < 1) return false;
    const int depth = image->d();
    // A zero ld means the rows are packed at w × depth bytes, so a 300-pixel RGB row is 900 bytes.
    const int lineBytes = image->ld() > 0 ? image->ld() : w * depth;
    const auto* pixels = reinterpret_cast<const uchar*>(image->data()[0]);
    return writePngFile(pngPath, pixels, w, h, depth, static_cast<size_t>(lineBytes));
}

namespace {

// The byte a channel mask selects from a pixel, scaled to 0..255.
uchar channel(unsigned long pixel, unsigned long mask) {
    // Finds the mask's lowest set bit, shifts the channel down and scales its maximum to 255. For
    // the mask 0xF800 the shift is 11 and top is 31, so a raw value of 16 gives 16 × 255 / 31 =
    // 131. A zero mask returns 0 before the bit search could loop forever.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<uchar>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

bool dialogOnScreen(Dialog& dialog) {
    Fl_Window* win = dialog.window();
    if (!dialog.isShown() || fl_display == nullptr) return false;
    XWindowAttributes attributes;
    // IsViewable means the window and all of its ancestors are mapped.
    return XGetWindowAttributes(fl_display, fl_xid(win), &attributes) && attributes.map_state == IsViewable;
}

bool saveScreenPicture(const std::string& pngPath) {
    fl_open_display();
    if (fl_display == nullptr) return false;
    // Syncing before and after the redraw makes the server carry out every pending drawing request
    // before the root window is read.
    XSync(fl_display, False);
    Fl::redraw();
    Fl::flush();
    XSync(fl_display, False);
    const Window root = RootWindow(fl_display, fl_screen);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(fl_display, root, &attributes)) return false;
    const int w = attributes.width, h = attributes.height;
    XImage* image = XGetImage(fl_display, root, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return false;
    // Each pixel becomes 3 bytes of packed RGB, rows one after another.
    std::vector<uchar> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    size_t at = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb[at++] = channel(pixel, image->red_mask);
            rgb[at++] = channel(pixel, image->green_mask);
            rgb[at++] = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return writePngFile(pngPath, rgb.data(), w, h, 3);
}

}  // namespace platform
