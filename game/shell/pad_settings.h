// The player's gamepad mapping: the text file "gamepad.txt" in the system
// root folder, beside the registry that holds the game's other settings
// (see platform/gamepad/pad_mapping.h for its lines). Without the file the
// default layout applies.
#pragma once

#include <string>

#include "platform/gamepad/pad_mapping.h"

// Host path of the mapping file.
std::string padMappingPath();

// The mapping the game uses: the file over the default layout. A file that
// cannot be read or understood is reported in a message box naming the file
// and the line, and the default layout is used whole.
platform::PadMapping loadPadMapping();
