/*
 * Builds the set-up's pictures from the configuration and shows the backdrop window.
 * ReadDisplaySettings fills a TDisplaySettings, kept in the static returned by DisplaySettings().
 * BuildBackground and BuildTitleBand paint from those settings. TMainWindowPainter caches the
 * background, so each repaint only copies it and draws the program name. TMainWindow owns a
 * borderless dialog whose one static control shows the painted picture after ToDialogImage
 * converts it. The single window lives in a slot that CreateMainWindow fills and DestroyMainWindow
 * empties, and its painter keeps a reference to the settings, so they must outlive it.
 */
#include "installer/MainWindow.h"

#include "installer/Common.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvStrUtils.h"
#include "platform/colors/system_colors.h"
#include "platform/dialogs/dialog.h"

namespace {

// The control of the main window that shows the painted picture.
constexpr int kPictureControl = 100;
// Where the program name is drawn, and its shadow.
constexpr int kTitleX = 20, kTitleY = 20, kTitleShadowOffset = 3;
// Where a page title is drawn in its band, and its shadow.
constexpr int kBandTitleX = 10, kBandTitleY = 5, kBandShadowOffset = 2;
// System colour index of the button face.
constexpr int kButtonFaceIndex = 15;

// Works on a copy, so the configured font itself keeps its own character set.
TFontLook withCharset(TFontLook font) {
    font.Charset = CommonState().FontCharset;
    return font;
}

// Draws a title in its configured font (with the current language's character
// set) at (x, y) in the font's colour, over its shadow `shadowOffset` pixels
// down and right when the shadow is on.
void drawTitle(TImage& target, int x, int y, int shadowOffset, const std::string& text, const TFontLook& configured,
               bool shadow, uint32_t shadowColor) {
    const TFontLook font = withCharset(configured);
    if (shadow) DrawText(target, x + shadowOffset, y + shadowOffset, text, font, shadowColor);
    DrawText(target, x, y, text, font, font.Color);
}

// Left and top edge of a static bitmap from its anchor.
void anchoredPosition(const TStaticBitmap& b, int width, int height, int& x, int& y) {
    // Anchors 1 and 3 measure X from the right edge, and 2 and 3 measure Y from the bottom; any
    // other value counts as top left. Example: width 640, X 10, picture width 100 and anchor 1
    // give x = 640 - 10 - 100 = 530.
    const bool fromRight = b.Anchor == 1 || b.Anchor == 3;
    const bool fromBottom = b.Anchor == 2 || b.Anchor == 3;
    x = fromRight ? width - b.X - b.Picture.Width : b.X;
    y = fromBottom ? height - b.Y - b.Picture.Height : b.Y;
}

}  // namespace

bool ParseStaticBitmap(const std::string& Value, const std::string& Folder, TStaticBitmap& Bitmap) {
    const TStrings fields = SplitTrimmed(Value, ',');
    // An empty value, or one whose first field (the file name) is empty, is rejected before any
    // load.
    if (fields.empty() || fields[0].empty()) return false;
    // Field i as a number; its fallback when the field is missing or not a number.
    const auto field = [&](size_t i, int fallback) {
        return i < fields.size() ? StrToIntDef(fields[i], fallback) : fallback;
    };
    TStaticBitmap b;
    // Bitmap is left untouched on every failure, because b is moved into it only at the end.
    if (!LoadBitmapFile(Folder + fields[0], b.Picture)) return false;
    b.X = field(1, 0);
    b.Y = field(2, 0);
    b.Anchor = field(3, 0);
    // -1, also the default when the field is missing, means no transparent colour. The number goes
    // through IntToStr because ParseColor takes text.
    const int32_t transparent = field(4, -1);
    b.Transparent = transparent != -1;
    b.TransparentColor = ParseColor(IntToStr(transparent), 0);
    Bitmap = std::move(b);
    return true;
}

TDisplaySettings ReadDisplaySettings(const std::string& ConfigFile, const std::string& Folder) {
    TDisplaySettings d;
    d.ConfigFile = ConfigFile;
    d.BitmapFolder = Folder;
    const auto flag = [&](const char* key, bool fallback) { return IniReadBool(ConfigFile, "Display", key, fallback); };
    const auto text = [&](const char* key, const char* fallback) {
        return IniReadString(ConfigFile, "Display", key, fallback);
    };
    d.ShowMainWindow = flag("ShowMainWindow", false);
    d.ShowMainTitle = flag("ShowMainTitle", true);
    d.MainTitleFont = ParseFontLook(text("MainTitleFont", "Times New Roman,30,$FF0000,B"));
    d.MainTitleShadow = flag("MainTitleShadow", false);
    d.MainTitleShadowColor = ParseColor(text("MainTitleShadowColor", "$C0C0C0"), 0xC0C0C0);
    d.DialogFont = ParseFontLook(text("DialogFont", "MS Sans Serif,8"));
    d.DialogTitleFont = ParseFontLook(text("DialogTitleFont", "Times New Roman,20,$FF5C5C,B"));
    d.DialogTitleShadow = flag("DialogTitleShadow", true);
    d.DialogTitleShadowColor = ParseColor(text("DialogTitleShadowColor", "$C0C0C0"), 0xC0C0C0);
    // "X,Y"; a missing or non-numeric part counts 1.
    const TStrings position = SplitTrimmed(text("DialogPosition", "1,1"), ',');
    d.DialogPositionX = position.size() > 0 ? StrToIntDef(position[0], 1) : 1;
    d.DialogPositionY = position.size() > 1 ? StrToIntDef(position[1], 1) : 1;
    const std::string background = text("BackgroundBitmap", "");
    // A file that fails to load leaves BackgroundBitmap empty, and BuildBackground then paints the
    // gradient.
    if (!background.empty()) LoadBitmapFile(Folder + background, d.BackgroundBitmap);
    d.GradientTopColor = ParseColor(text("GradientTopColor", "0"), 0);
    d.GradientBottomColor = ParseColor(text("GradientBottomColor", "$FF8000"), 0xFF8000);
    TStrings lines;
    IniReadSectionValues(ConfigFile, "StaticBitmap", lines);
    for (const std::string& line : lines) {
        TStaticBitmap b;
        // Lines whose bitmap cannot be loaded are skipped. The rest keep section order, which is
        // also their drawing order, later ones over earlier ones.
        if (ParseStaticBitmap(LineValue(line), Folder, b)) d.StaticBitmaps.push_back(std::move(b));
    }
    return d;
}

// Built with the members' defaults on the first call; it holds those until read settings are
// assigned to it.
TDisplaySettings& DisplaySettings() {
    static TDisplaySettings settings;
    return settings;
}

TImage BuildBackground(const TDisplaySettings& Settings, int Width, int Height) {
    TImage image(Width, Height);
    if (!Settings.BackgroundBitmap.Empty()) {
        TileImage(image, Settings.BackgroundBitmap);
    } else {
        PaintGradient(image, 0, Height, Settings.GradientTopColor, Settings.GradientBottomColor);
    }
    // Static bitmaps go over the background in list order; transparent ones skip pixels of their
    // transparent colour.
    for (const TStaticBitmap& b : Settings.StaticBitmaps) {
        int x = 0, y = 0;
        anchoredPosition(b, Width, Height, x, y);
        if (b.Transparent) {
            CopyImageTransparent(image, b.Picture, x, y, b.TransparentColor);
        } else {
            CopyImage(image, b.Picture, x, y);
        }
    }
    return image;
}

TImage TMainWindowPainter::Paint(int Width, int Height, const std::string& ProgramName) {
    // The cache is built only at the first paint. A later call with another size copies that old
    // cache at the top left and does not rebuild it.
    if (cache_.Empty()) cache_ = BuildBackground(settings_, Width, Height);
    TImage image(Width, Height);
    CopyImage(image, cache_, 0, 0);
    if (settings_.ShowMainTitle) {
        drawTitle(image, kTitleX, kTitleY, kTitleShadowOffset, ProgramName, settings_.MainTitleFont,
                  settings_.MainTitleShadow, settings_.MainTitleShadowColor);
    }
    return image;
}

TImage BuildTitleBand(const TDisplaySettings& Settings, int Width, int Height, const std::string& DialogName,
                      const std::string& Title) {
    TImage band(Width, Height, platform::systemColor(kButtonFaceIndex));
    // Without a configuration file there is no lookup. A page with no [DialogBitmap] key, or whose
    // file fails to load, falls back to "Narvi.bmp". If that also fails, only the button face and
    // the title remain.
    std::string file = Settings.ConfigFile.empty()
                           ? std::string()
                           : IniReadString(Settings.ConfigFile, "DialogBitmap", DialogName, "");
    if (file.empty()) file = "Narvi.bmp";
    TImage picture;
    if (LoadBitmapFile(Settings.BitmapFolder + file, picture) ||
        LoadBitmapFile(Settings.BitmapFolder + "Narvi.bmp", picture))
        StretchImage(band, picture, 0, 0, Width - 1, Height - 1);
    drawTitle(band, kBandTitleX, kBandTitleY, kBandShadowOffset, Title, Settings.DialogTitleFont,
              Settings.DialogTitleShadow, Settings.DialogTitleShadowColor);
    return band;
}

// Each pixel colour is split into red, green and blue bytes with alpha 255, so the result is four
// bytes per pixel and fully opaque.
platform::DialogImage ToDialogImage(const TImage& Picture) {
    platform::DialogImage out;
    out.width = Picture.Width;
    out.height = Picture.Height;
    out.rgba.reserve(Picture.Pixels.size() * 4);
    for (uint32_t c : Picture.Pixels) {
        out.rgba.push_back(static_cast<uint8_t>(ColorRed(c)));
        out.rgba.push_back(static_cast<uint8_t>(ColorGreen(c)));
        out.rgba.push_back(static_cast<uint8_t>(ColorBlue(c)));
        out.rgba.push_back(255);
    }
    return out;
}

// A set-up box: an orange carton with a blue arrow going in.
TImage MainIconImage() {
    // White 32 x 32 picture: the carton body with its outline, its lid band, then the arrow shaft.
    TImage icon(32, 32, 0xFFFFFF);
    const uint32_t outline = MakeColor(96, 56, 16), carton = MakeColor(232, 160, 72), arrow = MakeColor(24, 64, 200);
    FillRect(icon, 4, 14, 24, 16, outline);
    FillRect(icon, 5, 15, 22, 14, carton);
    FillRect(icon, 4, 12, 24, 3, outline);
    FillRect(icon, 13, 2, 6, 10, arrow);
    // Arrow head: six rows, each one pixel lower, one further right and two narrower. It runs from
    // 12 pixels wide at row 11 (x 10) to 2 wide at row 16 (x 15).
    for (int row = 0; row < 6; ++row) FillRect(icon, 10 + row, 11 + row, 12 - 2 * row, 1, arrow);
    return icon;
}

// --- the window ------------------------------------------------------------------------

namespace {

// The constructor replaces the 100 by 100 size with the screen size. The code page follows the
// current language's character set.
platform::DialogTemplate mainWindowTemplate() {
    platform::DialogTemplate t;
    t.name = "NarviMainWindow";
    t.width = 100;
    t.height = 100;
    t.hasCaption = false;
    t.codePage = CharsetCodePage(CommonState().FontCharset);
    t.controls = {{kPictureControl, platform::ControlKind::Static, "", 0, 0, 100, 100, platform::kStyleNoPrefix}};
    return t;
}

// Holds the only main window; after a reset MainWindow returns nullptr.
std::unique_ptr<TMainWindow>& mainWindowSlot() {
    static std::unique_ptr<TMainWindow> window;
    return window;
}

}  // namespace

TMainWindow::TMainWindow(const TDisplaySettings& Settings)
    : painter_(Settings), dialog_(std::make_unique<platform::Dialog>(mainWindowTemplate())),
      programName_(CommonState().ProgramName) {
    // Both the client area and the picture control are made as large as the screen.
    int w = 0, h = 0;
    platform::screenSize(w, h);
    dialog_->setClientSize(w, h);
    dialog_->setControlRect(kPictureControl, platform::PixelRect{0, 0, w, h});
    dialog_->setCaption(programName_);
    dialog_->setWindowIcon(ToDialogImage(MainIconImage()));
    // The backdrop has nothing to close: Esc and the close request do nothing.
    dialog_->onCommand(platform::kIdCancel, [] {});
    dialog_->onCommand(platform::kIdOk, [] {});
    dialog_->onClose([] {});
}

TMainWindow::~TMainWindow() = default;

// Paints before show so the first frame has a picture. It paints again after show because the
// client size is the screen's only once the window is shown.
void TMainWindow::ShowMaximized() {
    dialog_->moveTo(0, 0);
    Repaint();
    dialog_->show();
    Repaint();
}

void TMainWindow::Hide() {
    // Ends the dialog, then pumps events so the window is gone before this returns.
    dialog_->end(0);
    platform::pumpDialogEvents();
}

bool TMainWindow::Visible() const { return dialog_->isShown(); }

void TMainWindow::Repaint() {
    // Paints at the current client size, keeps the result for Picture(), and pumps events so it
    // appears at once.
    picture_ = painter_.Paint(ClientWidth(), ClientHeight(), programName_);
    dialog_->setImage(kPictureControl, ToDialogImage(picture_));
    platform::pumpDialogEvents();
}

void TMainWindow::SetCaption(const std::string& ProgramName) {
    // An unchanged name causes no caption change and no repaint.
    if (ProgramName == programName_) return;
    programName_ = ProgramName;
    dialog_->setCaption(ProgramName);
    Repaint();
}

int TMainWindow::ClientWidth() const { return dialog_->clientWidth(); }

int TMainWindow::ClientHeight() const { return dialog_->clientHeight(); }

Fl_Window* TMainWindow::Window() const { return dialog_->window(); }

TMainWindow* MainWindow() { return mainWindowSlot().get(); }

bool CreateMainWindow() {
    // Without a display the slot is not touched, so an existing window stays.
    if (!platform::dialogDisplayAvailable()) return false;
    // A window already in the slot is destroyed when it is replaced.
    mainWindowSlot() = std::make_unique<TMainWindow>(DisplaySettings());
    return true;
}

void DestroyMainWindow() { mainWindowSlot().reset(); }
