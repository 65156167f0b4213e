// The installer's main window: an optional full-screen backdrop behind the
// wizard pages (a vertical gradient or a tiled bitmap, decorative bitmaps
// anchored to the corners, the program name in a large font with an optional
// shadow), and the title band every page shows at its top in the same style.
//
// Everything is painted into pictures of our own (TImage): the background is
// built once into a cache, each paint copies it and draws the title, and the
// finished picture is shown by a borderless window of the dialog layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "installer/nvGraphUtils.h"

namespace platform {
class Dialog;
struct DialogImage;
}
class Fl_Window;

// One decorative bitmap of [StaticBitmap]: "File,X,Y,Anchor,TransparentColour".
struct TStaticBitmap {
    TImage Picture;                // the loaded bitmap
    int X = 0;                     // offset in pixels from the anchoring edge
    int Y = 0;                     // offset in pixels from the anchoring edge
    int Anchor = 0;                // 0 top left, 1 X from the right, 2 Y from the bottom, 3 both
    bool Transparent = false;      // a transparent colour was given (not -1)
    uint32_t TransparentColor = 0; // pixels of this colour are not drawn
};

// The look of the main window and the pages, from [Display], [StaticBitmap]
// and [DialogBitmap] of the configuration.
struct TDisplaySettings {
    bool ShowMainWindow = false;                // show the full-screen backdrop
    bool ShowMainTitle = true;                  // draw the program name on it
    TFontLook MainTitleFont;                    // the program name's font
    bool MainTitleShadow = false;               // shadow under the program name
    uint32_t MainTitleShadowColor = 0xC0C0C0;   // its colour
    TFontLook DialogFont;                       // font of every page control
    TFontLook DialogTitleFont;                  // font of the pages' titles
    bool DialogTitleShadow = true;              // shadow under the page titles
    uint32_t DialogTitleShadowColor = 0xC0C0C0; // its colour
    int DialogPositionX = 1;                    // horizontal placement mode of the pages
    int DialogPositionY = 1;                    // vertical placement mode of the pages
    TImage BackgroundBitmap;                    // tiled background; empty selects the gradient
    uint32_t GradientTopColor = 0;              // gradient colour at the top
    uint32_t GradientBottomColor = 0xFF8000;    // gradient colour at the bottom
    std::vector<TStaticBitmap> StaticBitmaps;   // in [StaticBitmap] order
    std::string ConfigFile;                     // where [DialogBitmap] is read
    std::string BitmapFolder;                   // folder of every bitmap file, with a trailing '\'
};

// Reads the display settings of a configuration file; bitmaps are loaded from
// Folder (missing ones are left out).
TDisplaySettings ReadDisplaySettings(const std::string& ConfigFile, const std::string& Folder);
// One [StaticBitmap] value; false when its bitmap cannot be loaded.
bool ParseStaticBitmap(const std::string& Value, const std::string& Folder, TStaticBitmap& Bitmap);

// The display settings of the set-up.
TDisplaySettings& DisplaySettings();

// The background of a client area: tiled bitmap or gradient, then the static
// bitmaps at their anchored places.
TImage BuildBackground(const TDisplaySettings& Settings, int Width, int Height);

// Paints the main window: the background from a cache built at the first
// paint (and kept when the size changes later), then the program name.
class TMainWindowPainter {
public:
    explicit TMainWindowPainter(const TDisplaySettings& Settings) : settings_(Settings) {}
    // The whole client area of Width x Height pixels.
    TImage Paint(int Width, int Height, const std::string& ProgramName);
    bool HasCache() const { return !cache_.Empty(); }

private:
    const TDisplaySettings& settings_;
    TImage cache_;
};

// The title band of a page: button face, the page's dialog bitmap (from
// [DialogBitmap], else "Narvi.bmp") stretched over it, and the title with its
// optional shadow.
TImage BuildTitleBand(const TDisplaySettings& Settings, int Width, int Height, const std::string& DialogName,
                      const std::string& Title);

// A picture as the dialog layer takes it.
platform::DialogImage ToDialogImage(const TImage& Picture);
// The installer's icon ("MAINICON"), drawn.
TImage MainIconImage();

// The window that shows the painted backdrop. It is created hidden; the
// dialog layer needs a display for it.
class TMainWindow {
public:
    explicit TMainWindow(const TDisplaySettings& Settings);
    ~TMainWindow();
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    // Shows the window over the whole screen and paints it.
    void ShowMaximized();
    void Hide();
    bool Visible() const;
    // Paints the window again (after a page closed, or the name changed).
    void Repaint();
    // The caption (the program name); a changed name is painted again.
    void SetCaption(const std::string& ProgramName);
    // Client size: the screen's once shown.
    int ClientWidth() const;
    int ClientHeight() const;
    // The picture last shown.
    const TImage& Picture() const { return picture_; }
    // The toolkit window, owner of the pages while visible.
    Fl_Window* Window() const;

private:
    TMainWindowPainter painter_;
    std::unique_ptr<platform::Dialog> dialog_;
    std::string programName_;
    TImage picture_;
};

// The set-up's main window once created (nullptr before and after).
TMainWindow* MainWindow();
// Creates the set-up's main window, hidden; false without a display.
bool CreateMainWindow();
void DestroyMainWindow();
