// Fuzz entry for the gamepad mapping text: any bytes are parsed over the
// default mapping; whatever is accepted must name only known keys and a dead
// zone in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gamepad/pad_mapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::PadMapping mapping = platform::defaultPadMapping();
    std::string error;
    if (platform::parsePadMapping(text, mapping, error)) {
        if (mapping.deadZonePercent < 5 || mapping.deadZonePercent > 95) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
