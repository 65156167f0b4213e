// The game's persistent settings: 32-bit values under the local machine's key
// "Software\Pirkel" in the registry of the system root (PIRKEL_SYSTEM_ROOT,
// see platform/sysroot). Both functions open and close the store on every
// call and keep no state.
//
// Values: "xres", "yres", "bitdepth", "fullscreen", "mipmap", "music_vol",
// "sound_vol", "availlevel". Callers apply their own defaults for -1.
#pragma once

#include <cstdint>

// The value stored under `name`, or -1 when the key or the value does not
// exist or cannot be read. A value that is not a 4-byte DWORD counts as
// unreadable.
int32_t ReadSetting(const char* name);

// A stored volume ("music_vol", "sound_vol") as the game uses it: 80 when it
// is missing or unreadable, otherwise clamped to 0 .. 100 (a value written by
// another program may lie anywhere in the 32-bit range).
int32_t ReadVolumeSetting(const char* name);

// Stores `value` as a DWORD, creating the key when needed. A failing write is
// lost without notice (also when the user is not an administrator).
void WriteSetting(const char* name, int32_t value);
