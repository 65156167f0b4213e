#include "game/shell/settings.h"

#include <memory>

#include "platform/registry/registry.h"
#include "platform/sysroot/sysroot.h"

namespace {

const char kSettingsKey[] = "Software\\Pirkel";

}  // namespace

int32_t ReadSetting(const char* name) {
    if (name == nullptr) return -1;
    // Reading goes straight to the registry file, so that asking for a setting
    // never lays out a system root that does not exist yet.
    auto registry = std::make_unique<platform::Registry>(platform::SystemRoot::defaultHostPath());
    uint32_t type = 0;
    uint32_t size = 4;
    int32_t result = -1;
    if (registry->queryValue(platform::RegRoot::LocalMachine, kSettingsKey, name, &type, &result, &size) !=
        platform::RegStatus::Ok) {
        return -1;
    }
    // Only a 4-byte DWORD is a setting: a text such as "800" also fits in four
    // bytes and would otherwise come back as the number 3158072, and shorter
    // data would leave part of the -1 in the result.
    if (type != platform::kRegDword || size != 4) return -1;
    return result;
}

int32_t ReadVolumeSetting(const char* name) {
    const int32_t value = ReadSetting(name);
    if (value == -1) return 80;
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

void WriteSetting(const char* name, int32_t value) {
    if (name == nullptr) return;
    platform::SystemRoot& system = platform::currentSystemRoot();
    if (!system.ok()) return;
    // A user who may not write the machine's keys loses the write silently.
    system.openRegistry()->writeDword(platform::RegRoot::LocalMachine, kSettingsKey, name,
                                      static_cast<uint32_t>(value));
}
