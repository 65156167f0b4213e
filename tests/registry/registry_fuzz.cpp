// Feeds arbitrary bytes to the registry file reader; whatever it accepts must
// format and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    platform::RegTree tree;
    std::string error;
    if (!platform::parseRegistryText(text, tree, error)) return 0;
    std::string formatted = platform::formatRegistryText(tree);
    platform::RegTree again;
    if (!platform::parseRegistryText(formatted, again, error)) std::abort();
    if (platform::formatRegistryText(again) != formatted) std::abort();
    return 0;
}
