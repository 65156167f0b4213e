#include "game/shell/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"

namespace {

const char kSettingsKey[] = "Software\\Pirkel";

// The system root folder: PIRKEL_SYSTEM_ROOT, else the user's data folder.
std::string systemRootFolder() {
    if (const char* root = std::getenv("PIRKEL_SYSTEM_ROOT"); root != nullptr && root[0] != '\0') return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] != '\0') {
        return std::string(data) + "/pirkel-system";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/pirkel-system";
}

}  // namespace

int32_t ReadSetting(const char* name) {
    platform::Registry registry(systemRootFolder());
    // Whatever the stored type, the first four bytes are read as the number, as a DWORD query does.
    uint32_t type = 0;
    uint32_t size = 4;
    int32_t result = -1;
    if (registry.queryValue(platform::RegRoot::LocalMachine, kSettingsKey, name, &type, &result, &size) !=
        platform::RegStatus::Ok) {
        return -1;
    }
    return result;
}

void WriteSetting(const char* name, int32_t value) {
    platform::Registry registry(systemRootFolder());
    registry.writeDword(platform::RegRoot::LocalMachine, kSettingsKey, name, static_cast<uint32_t>(value));
}
