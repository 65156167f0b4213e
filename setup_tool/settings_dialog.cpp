// The display settings dialog. Texts are Windows-1250, as the game keeps them;
// the dialog layer converts them where they meet the toolkit.
#include "setup_tool/settings_dialog.h"

#include "game/shell/settings.h"
#include "platform/shell/shell.h"
#include "setup_tool/program_icon.h"

namespace setup_tool {

using platform::ControlKind;
using platform::Dialog;

// LoadSettings and SaveSettings use the index into this table as the list position, which holds
// because the resolution list is not sorted.
const Resolution kResolutions[5] = {
    {"640x480", 640, 480},     {"800x600", 800, 600},     {"1024x768", 1024, 768},
    {"1280x1024", 1280, 1024}, {"1600x1200", 1600, 1200},
};

namespace {

// The colour depth list is sorted, which keeps "16 bit" before "32 bit", so positions 0 and 1
// stand for 16 and 32 as SaveSettings reads them.
const char* const kColourDepths[2] = {"16 bit", "32 bit"};

}  // namespace

platform::DialogTemplate settingsDialogTemplate() {
    platform::DialogTemplate t;
    t.resourceId = kSettingsDialogId;
    t.caption = "Pirkel be\xE1ll\xEDt\xE1sok";
    t.fontFace = "MS Sans Serif";
    t.fontPoints = 8;
    t.width = 271;
    t.height = 126;
    // The byte strings in the captions are in this code page.
    t.codePage = 1250;
    t.controls = {
        {-1, ControlKind::GroupBox, "K\xE9perny\xF5", 7, 3, 257, 90, platform::kStyleNone},
        {-1, ControlKind::Static, "Felbont\xE1s:", 13, 19, 34, 8, platform::kStyleNone},
        {kResolutionList, ControlKind::DropDownList, "", 59, 17, 94, 55, platform::kStyleNone},
        {-1, ControlKind::Static, "Sz\xEDnm\xE9lys\xE9g:", 13, 39, 42, 8, platform::kStyleNone},
        {kColourDepthList, ControlKind::DropDownList, "", 59, 37, 48, 53, platform::kStyleSorted},
        {kFullScreenBox, ControlKind::CheckBox, "&Teljes k\xE9perny\xF5s \xFCzemm\xF3" "d", 14, 56, 101, 10,
         platform::kStyleNone},
        {kMipmapBox, ControlKind::CheckBox, "&Mipmapping", 14, 72, 54, 10, platform::kStyleNone},
        {platform::kIdOk, ControlKind::PushButton, "&OK", 7, 105, 70, 14, platform::kStyleDefault},
        {kInformationButton, ControlKind::PushButton, "&Inform\xE1" "ci\xF3k", 96, 105, 80, 14, platform::kStyleNone},
        {kStartGameButton, ControlKind::PushButton, "&J\xE1t\xE9k ind\xEDt\xE1sa", 194, 105, 70, 14,
         platform::kStyleNone},
    };
    return t;
}

void FillLists(Dialog& dialog) {
    // Must run before LoadSettings, which selects entries in these lists by position and by text.
    for (const Resolution& r : kResolutions) dialog.addItem(kResolutionList, r.text);
    for (const char* depth : kColourDepths) dialog.addItem(kColourDepthList, depth);
}

void LoadSettings(Dialog& dialog) {
    int32_t xres = ReadSetting("xres");
    ReadSetting("yres");  // read and not used: the width alone chooses the entry
    int32_t bitdepth = ReadSetting("bitdepth");
    const int32_t fullscreen = ReadSetting("fullscreen");
    const int32_t mipmap = ReadSetting("mipmap");

    // A missing width (-1) means 800; a width not in the table leaves the list without a
    // selection: xres 1152 matches nothing, so resolution stays -1.
    if (xres == -1) xres = 800;
    int resolution = -1;
    for (int i = 0; i < 5; ++i) {
        // There is no break, but the widths are distinct, so at most one entry matches.
        if (kResolutions[i].width == xres) resolution = i;
    }
    dialog.setSelection(kResolutionList, resolution);

    // A missing depth means 32; any value other than 16 or 32 leaves no selection.
    if (bitdepth == -1) bitdepth = 32;
    int depth = -1;
    if (bitdepth == 16) depth = dialog.findItem(kColourDepthList, kColourDepths[0]);
    if (bitdepth == 32) depth = dialog.findItem(kColourDepthList, kColourDepths[1]);
    dialog.setSelection(kColourDepthList, depth);

    // A stored value other than 0 means on, as the game reads it.
    dialog.setChecked(kFullScreenBox, fullscreen == -1 ? true : fullscreen != 0);
    // The defaults differ: a missing full-screen value shows checked, a missing mipmap value shows
    // unchecked.
    dialog.setChecked(kMipmapBox, mipmap == -1 ? false : mipmap != 0);
}

void SaveSettings(Dialog& dialog) {
    // A list without a selection showed a stored value none of its entries
    // stands for; that value stays as it is.
    const int resolution = dialog.selection(kResolutionList);
    if (resolution >= 0 && resolution < 5) {
        WriteSetting("xres", kResolutions[resolution].width);
        WriteSetting("yres", kResolutions[resolution].height);
    }
    const int depth = dialog.selection(kColourDepthList);
    // Neither branch runs for -1, so a list without a selection keeps the stored depth.
    if (depth == 0) WriteSetting("bitdepth", 16);
    if (depth == 1) WriteSetting("bitdepth", 32);

    // The check boxes are always written as 1 or 0, so the first save turns their defaults into
    // stored values.
    WriteSetting("fullscreen", dialog.isChecked(kFullScreenBox) ? 1 : 0);
    WriteSetting("mipmap", dialog.isChecked(kMipmapBox) ? 1 : 0);

    // Only keys that are still missing get defaults; stored values are left alone.
    if (ReadSetting("availlevel") == -1) WriteSetting("availlevel", 0);
    if (ReadSetting("music_vol") == -1) WriteSetting("music_vol", 80);
    if (ReadSetting("sound_vol") == -1) WriteSetting("sound_vol", 80);
}

void openWithShell(const std::string& file) {
    // A failing request is ignored: the dialog simply stays as it is.
    (void)platform::shellOpen(file, platform::ShowCommand::Maximised);
}

void AttachHandlers(Dialog& dialog, ShellOpener opener) {
    // The handlers capture the dialog by reference, so it must outlive its run; the heap object
    // from CreateSettingsDialog keeps its address fixed.
    dialog.onCommand(platform::kIdOk, [&dialog] {
        SaveSettings(dialog);
        dialog.end(platform::kIdOk);
    });
    // Each button lambda gets its own copy of the opener; with an empty opener the buttons only
    // save.
    dialog.onCommand(kStartGameButton, [&dialog, opener] {
        SaveSettings(dialog);
        // The name is relative; main changes into the game data folder before the dialog runs.
        if (opener) opener("pirkel.exe");
    });
    dialog.onCommand(kInformationButton, [&dialog, opener] {
        SaveSettings(dialog);
        if (opener) opener("pirkel.htm");
    });
    // The close button saves; Esc (kIdCancel) keeps the default: close without saving.
    dialog.onClose([&dialog] {
        SaveSettings(dialog);
        dialog.end(platform::kIdCancel);
    });
}

std::unique_ptr<Dialog> CreateSettingsDialog(ShellOpener opener) {
    // Lists are filled before LoadSettings selects entries in them, and the handlers come last.
    auto dialog = std::make_unique<Dialog>(settingsDialogTemplate());
    dialog->setWindowIcon(programIcon(32));
    FillLists(*dialog);
    LoadSettings(*dialog);
    AttachHandlers(*dialog, std::move(opener));
    return dialog;
}

}  // namespace setup_tool
