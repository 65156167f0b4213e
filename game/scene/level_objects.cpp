// Level objects: trigger zones, items and the end flag, evaluated once per
// frame by Scene::frame before anything is drawn. Zones and items are visited
// in load order; all comparisons are strict on integers, so a hero standing
// exactly on a zone's edge or exactly 50 units from an item is outside.

#include "game/scene/scene.h"

namespace game {

namespace {

bool strictlyInside(const TriggerZone& z, int32_t x, int32_t y) {
    return z.left < x && x < z.right && z.top < y && y < z.bottom;
}

// Adds to a scene variable by reading it and setting the sum (a missing
// variable stays missing: set does nothing).
void addTo(VariableTable& variables, const std::string& name, float amount) {
    const float* v = variables.lookup(name);
    variables.set(name, (v ? *v : 0.0f) + amount);
}

// A creature takes part in zone counting while it is solid, not carried, and
// either moving or inside a zone at the previous count: one that came to rest
// outside every zone is not tested again until it moves.
bool countsInZones(const Creature& c, const Creature* carried) {
    return c.solid && &c != carried && (c.moved || c.counted);
}

// The hero stands strictly within 50 units of the figure's "x", "y" in both
// axes (items are picked up and the end flag is reached this way).
bool withinReach(const Figure& figure, int32_t heroX, int32_t heroY) {
    const float x = figure.value("x");
    const float y = figure.value("y");
    const float hx = static_cast<float>(heroX);
    const float hy = static_cast<float>(heroY);
    return x - 50.0f < hx && hx < x + 50.0f && y - 50.0f < hy && hy < y + 50.0f;
}

struct KeyItemName {
    const char* name;  // item figure name
    int keyItem;       // key item it grants
};
// "ITEM_FOAGASKEREK" fills its whole 16-byte name field (no NUL).
constexpr KeyItemName kKeyItems[] = {{"ITEM_JOGAR", 0}, {"ITEM_FOAGASKEREK", 1}, {"ITEM_WC", 2}};
constexpr const char kFood[] = "ITEM_HAMBI";
constexpr float kPickUpFadeRate = -0.6f;

void pickUp(Scene& scene, Figure& item) {
    if (item.name == kFood) {
        // Food completes a half heart below 8; everything else goes to the reserve.
        if (scene.health >= 8 || scene.health % 2 == 0) {
            scene.reserve += 1;
        } else {
            scene.health += 1;
        }
    } else {
        scene.variables.set(item.name, 1.0f);  // only where the scene has the variable
        for (const KeyItemName& k : kKeyItems) {
            if (item.name == k.name) scene.dialogue->keyItems[static_cast<size_t>(k.keyItem)] = true;
        }
    }
    item.fadeRate = kPickUpFadeRate;
}

}  // namespace

void Scene::updateZones(int32_t heroX, int32_t heroY) {
    for (const TriggerZone& z : triggerZones) {
        variables.set(z.name, 0.0f);
        if (hero != nullptr && strictlyInside(z, heroX, heroY)) addTo(variables, z.name, 1.0f);
    }
    for (const auto& owned : creatures) {
        Creature& c = *owned;
        if (!countsInZones(c, carriedCreature)) continue;
        c.counted = false;
        const int32_t cx = static_cast<int32_t>(c.x);
        const int32_t cy = static_cast<int32_t>(c.y);
        for (const TriggerZone& z : triggerZones) {
            if (strictlyInside(z, cx, cy)) {
                addTo(variables, z.name, 2.0f);
                c.counted = true;
            }
        }
    }
}

void Scene::updateItems(int32_t heroX, int32_t heroY, float dt) {
    for (Figure* item : items) {
        if (item->fadeRate != 0.0f) {
            item->opacity += dt * item->fadeRate;
            if (item->opacity > 1.0f) {
                item->opacity = 1.0f;
                item->fadeRate = 0.0f;
            }
            if (item->opacity < 0.0f) {
                item->opacity = 0.0f;
                item->fadeRate = 0.0f;
                item->active = false;
            }
        }
        if (hero == nullptr || item->opacity != 1.0f) continue;
        if (withinReach(*item, heroX, heroY)) pickUp(*this, *item);
    }
}

bool Scene::endFlagReached(int32_t heroX, int32_t heroY) const {
    return endFlag != nullptr && hero != nullptr && withinReach(*endFlag, heroX, heroY);
}

}  // namespace game
