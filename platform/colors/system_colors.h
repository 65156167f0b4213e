// The system colours of the machine the programs run on. A Windows colour
// value that is negative names one of them: its low byte is the colour's index
// in the usual numbering (15 is the button face, 5 the window background ...).
// This machine always answers with the colours of the classic light theme.
#pragma once

#include <cstdint>

namespace platform {

// The colour of system colour `index` as a Windows colour value (red in the
// low byte, blue in the third); black for an index the system does not have.
uint32_t systemColor(int index);

// A Windows colour value as drawn: a negative value stands for the system
// colour its low byte names, any other value is the colour itself (the top
// byte cleared).
uint32_t resolveColor(int32_t color);

}  // namespace platform
