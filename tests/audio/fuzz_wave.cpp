// Fuzz entry for the WAVE reader: any bytes go through the chunk search and
// through building an effect on an offline device, whose buffer is then mixed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/audio/sound_system.h"
#include "game/audio/wave_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy: a read past the end is a read past the allocation.
    std::vector<uint8_t> image(data, data + size);
    const uint8_t* bytes = image.empty() ? nullptr : image.data();
    game::findWaveChunk(bytes, image.size(), "LIST");
    game::readWaveImage(bytes, image.size());

    platform::TimerQueue timers([] { return 0u; });
    game::SoundSystem system;
    system.setUp(timers, platform::SoundDevice::openOffline());
    auto effect = game::createEffect(system, bytes, image.size());
    if (effect && !effect->isSilent()) {
        effect->play(false);
        int16_t out[2 * 512];
        system.device()->render(out, 512);
    }
    return 0;
}
