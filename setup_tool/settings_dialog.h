// The display settings dialog of pirkel_setup (dialog resource 102): the
// game's resolution, colour depth, full-screen mode and mipmapping, stored as
// the game's settings, with buttons that start the game and open its
// information page.
#pragma once

#include "platform/dialogs/dialog.h"

#include <functional>
#include <memory>
#include <string>

namespace setup_tool {

// Dialog and control ids.
constexpr int kSettingsDialogId = 102;
constexpr int kProgramIconId = 128;
constexpr int kResolutionList = 1000;
constexpr int kFullScreenBox = 1001;
constexpr int kColourDepthList = 1004;
constexpr int kStartGameButton = 1005;
constexpr int kInformationButton = 1006;
constexpr int kMipmapBox = 1007;

// The template of dialog 102 with its Windows-1250 texts.
platform::DialogTemplate settingsDialogTemplate();

// The resolution list's entries in order and the sizes they stand for.
struct Resolution {
    const char* text;  // list entry
    int width;         // "xres"
    int height;        // "yres"
};
extern const Resolution kResolutions[5];

// Fills the two lists from the dialog's initialisation data.
void FillLists(platform::Dialog& dialog);

// Shows the stored settings in the dialog.
void LoadSettings(platform::Dialog& dialog);

// Stores the dialog's choices and creates the missing defaults of
// "availlevel", "music_vol" and "sound_vol".
void SaveSettings(platform::Dialog& dialog);

// Asks the shell to open a file ("pirkel.exe", "pirkel.htm").
using ShellOpener = std::function<void(const std::string& file)>;

// The shell's "open", maximised; a failure is ignored.
void openWithShell(const std::string& file);

// Connects the dialog's handlers: OK saves and closes; "Játék indítása" saves
// and opens "pirkel.exe"; "Információk" saves and opens "pirkel.htm" (the
// dialog stays open); the close button saves and closes; Esc closes without
// saving.
void AttachHandlers(platform::Dialog& dialog, ShellOpener opener);

// The dialog ready to run: lists filled, settings loaded, handlers and the
// program icon in place.
std::unique_ptr<platform::Dialog> CreateSettingsDialog(ShellOpener opener = openWithShell);

}  // namespace setup_tool
