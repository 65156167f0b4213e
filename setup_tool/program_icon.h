// The program icon of pirkel_setup (icon resource 128): a small ant on a
// round badge, drawn in code so the tool carries no picture files.
#pragma once

#include "platform/dialogs/dialog.h"

namespace setup_tool {

// The icon at `size` x `size` pixels (32 for the large icon, 16 for the small one).
platform::DialogImage programIcon(int size = 32);

}  // namespace setup_tool
