/*
 * Gives the default script-action binding and a resource set that only counts: each upload takes
 * the next identifier and adds width times height to the pixel total. With keeping on, it also
 * stores the RGBA bytes and a size record under that identifier for pixelsOf and imageOf.
 */
#include "game/scene/scene_resources.h"

namespace game {

ScriptActionFn SceneResources::bindScriptAction(const std::string&) { return ScriptActionFn(); }

uint32_t CountingSceneResources::createTexture(const TextureImage& image) {
    // Post-increment, so the first texture gets 1 and texturesCreated can answer nextId_ - 1.
    const uint32_t id = nextId_++;
    // Widened to 64 bits before multiplying, so large frames cannot wrap the product.
    pixels_ += static_cast<uint64_t>(image.width) * image.height;
    lastMipmap_ = image.mipmap;
    if (keepPixels_) {
        // Four bytes per pixel; a 2 by 3 image copies 24 bytes.
        const size_t n = static_cast<size_t>(image.width) * image.height * 4;
        kept_[id].assign(image.rgba, image.rgba + n);
        TextureImage size = image;
        // The stored record keeps only the size, never a pointer into the caller's buffer.
        size.rgba = nullptr;
        keptSize_[id] = size;
    }
    return id;
}

void CountingSceneResources::deleteTexture(uint32_t) { ++deleted_; }

std::unique_ptr<SceneSound> CountingSceneResources::createSound(const uint8_t*, size_t size) {
    ++sounds_;
    auto sound = std::make_unique<CountingSound>();
    sound->waveBytes = size;
    return sound;
}

ScriptActionFn CountingSceneResources::bindScriptAction(const std::string& name) {
    auto it = actions_.find(name);
    return it == actions_.end() ? ScriptActionFn() : it->second;
}

const std::vector<uint8_t>* CountingSceneResources::pixelsOf(uint32_t id) const {
    auto it = kept_.find(id);
    // nullptr for identifiers uploaded while keeping was off, or never made.
    return it == kept_.end() ? nullptr : &it->second;
}

const TextureImage* CountingSceneResources::imageOf(uint32_t id) const {
    auto it = keptSize_.find(id);
    return it == keptSize_.end() ? nullptr : &it->second;
}

}  // namespace game
