// One loaded scene file with its run-time state. The loader (Scene::load)
// fills the members named by the file format; the figure engine (figures,
// variables, states, connections) runs through activateFigures/stepStates.
// Later layers add drawing, level objects, collision and the hero on top of
// the members below; every list keeps load order, and every iteration
// (stepping, drawing, zones, items) follows it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/active_state_list.h"
#include "game/scene/body_dimensions.h"
#include "game/scene/creature.h"
#include "game/scene/crt_random.h"
#include "game/scene/dialogue_state.h"
#include "game/scene/figure.h"
#include "game/scene/scene_resources.h"
#include "game/scene/variable_table.h"
#include "game/scene/vec2.h"

class Renderer;
struct MenuTextures;

namespace game {

class PackedReader;

// One filled slot of a texture set.
struct TextureSlot {
    uint32_t slot = 0;      // slot number as the file gave it (0 .. 999)
    int32_t texture = -1;   // texture identifier
};

// Texture slots of one set; frames of the file fill numbered slots. Only the
// slots a frame filled are kept (in slot order), so a set costs memory in
// proportion to the frames the file really holds.
struct TextureSet {
    static constexpr uint32_t kSlotCount = 1000;
    uint32_t frameCount = 0;            // frames the file gave for the set
    uint32_t width = 0;                 // pixels, every frame of the set
    uint32_t height = 0;                // pixels, every frame of the set
    std::vector<TextureSlot> filled;    // filled slots, increasing slot numbers

    // Texture identifier in `index`; -1 for an empty slot.
    int32_t slot(uint32_t index) const;
    // Puts `texture` into slot `index`, replacing what a frame put there before.
    void fill(uint32_t index, int32_t texture);
};

// Textures, sounds and figure states a scene loaded. Shared with its figures, so a figure
// lent to another scene keeps what its states use; the textures are released
// through `resources` when the last holder goes.
struct SceneAssets {
    explicit SceneAssets(SceneResources* res) : resources(res) {}
    ~SceneAssets();
    SceneAssets(const SceneAssets&) = delete;
    SceneAssets& operator=(const SceneAssets&) = delete;

    SceneResources* resources;                        // must outlive every scene using it
    std::vector<TextureSet> textureSets;              // record 2, by number
    std::vector<std::unique_ptr<SceneSound>> sounds;  // record 3, by number; null when the device made none
    std::vector<uint32_t> createdTextures;            // every texture made, released at the end
    Arena arena;                                      // the figures' states, connections and conditions
};

struct WallSegment {
    Vec2 a;  // first end (x1, y1)
    Vec2 b;  // second end (x2, y2)
};

struct TriggerZone {
    int32_t left = 0;    // rectangle, compared strictly on integers
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    std::string name;    // also the scene variable that counts who stands inside
};

// A placed picture (record 8, creature kind 0).
struct Picture {
    std::string name;                // from the file
    std::array<Vec2, 4> corners{};   // (hw, hh), (-hw, hh), (-hw, -hh), (hw, -hh) rotated, around the centre
    int32_t texture = -1;            // slot 0 of its texture set; -1 when empty
    uint32_t textureSet = 0;         // the set it came from
    uint8_t mirror = 0;              // 0 as is, 1 left-right, 2 top-bottom, 3 both; other: not drawn
    float red = 1.0f;                // tint, 0 .. 1
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    float angle = 0.0f;              // rotation after normalisation
    uint32_t layer = 0;              // 0 .. 9
};

class Scene {
public:
    static constexpr int kLayerCount = 10;
    static constexpr int kPartCount = 10;
    static constexpr int kCheckpointCount = 10;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Loads a scene file, plain or packed. On a missing file, a wrong magic or
    // a damaged file: a message box titled "ERROR", false, and a scene that
    // holds only the records read completely before the fault. `resources`
    // must outlive the scene and every figure it lends.
    bool load(const std::string& path, SceneResources& resources);
    // The same for an open stream (taken over and closed), e.g. fmemopen().
    bool loadStream(std::FILE* stream, SceneResources& resources);

    // Appends a figure of another scene (the level session lends the hero).
    // The figure stays alive as long as either scene holds it.
    void adoptFigure(std::shared_ptr<Figure> figure);
    // The first figure of that name, or null.
    std::shared_ptr<Figure> findFigure(const std::string& figureName) const;

    // Level start: seeds the generator with 0, then appends the initial state
    // of every figure, in figure order, to the active list.
    void activateFigures();
    // One frame of the figure engine: every figure's budget = dt, then the
    // walk over the active list (see scene.cpp for the walk's rules).
    void stepStates(float dt);

    // --- Level objects (level_objects.cpp) ---
    // Trigger zones: each zone's scene variable becomes 1 for the hero plus 2
    // for every counted creature strictly inside it.
    void updateZones(int32_t heroX, int32_t heroY);
    // Items: fading, pick-up within 50 units (strict) of the hero, food,
    // key items and the item's scene variable.
    void updateItems(int32_t heroX, int32_t heroY, float dt);
    // The hero lies strictly within 50 units of the end flag in both axes.
    bool endFlagReached(int32_t heroX, int32_t heroY) const;

    // --- Drawing (game/render/scene_draw.cpp) ---
    // One frame of level play: zones, items, the end-flag test, drawing, the
    // overlay-active flag. 0: the level goes on; 1: the end flag is reached
    // (nothing drawn, no state stepped); 2: the hero is lost (drawn).
    int32_t frame(float dt, float opacity, Renderer& renderer);
    // Steps the figure states and draws background, layers, HUD and the
    // dialogue panel with the camera's top-left corner at (cameraX, cameraY).
    void draw(float dt, float cameraX, float cameraY, float opacity, Renderer& renderer);

    // Texture sets and sounds of this scene's file.
    const std::vector<TextureSet>& textureSets() const { return assets->textureSets; }
    const std::vector<std::unique_ptr<SceneSound>>& sounds() const { return assets->sounds; }

    // --- Filled by the loader ---
    std::string name;                                   // record 1
    uint32_t width = 0;                                 // scene extent in units
    uint32_t height = 0;
    VariableTable variables;                            // scene variables
    std::shared_ptr<SceneAssets> assets;                // texture sets and sounds
    std::vector<std::shared_ptr<Figure>> figures;       // load order (plus lent figures)
    std::vector<Figure*> items;                         // figures named "ITEM...", load order
    Figure* hero = nullptr;                             // figure named "Pirkel", or none
    Figure* endFlag = nullptr;                          // figure named "FLAG_END", or none
    std::array<Vec2, kCheckpointCount> checkpoints{};   // all (0, 0) before loading
    std::vector<WallSegment> wallSegments;              // record 5
    std::vector<TriggerZone> triggerZones;              // record 7, file order
    std::array<std::vector<Picture>, kLayerCount> pictureLayers;  // record 8 pictures by layer
    std::vector<std::unique_ptr<Creature>> creatures;   // record 8 creatures, load order
    std::array<std::vector<Creature*>, kPartCount> creaturesByPart;    // by the name's first digit
    std::array<std::vector<Vec2>, kPartCount> creatureStartsByPart;    // parallel start positions

    // --- Run time ---
    ActiveStateList activeStates;      // states that currently run
    CrtRandom random;                  // draws of random connections; seeded at level start
    uint32_t walkCount = 0;            // stepStates calls so far (identifies a walk)
    float viewWidth = 800.0f;          // set by the level session
    float viewHeight = 600.0f;
    float backgroundWindowWidth = 400.0f;
    float backgroundWindowHeight = 400.0f;
    int32_t health = 4;                // half hearts
    int32_t reserve = 0;               // extra units
    bool dead = false;                 // the hero is lost
    Creature* carriedCreature = nullptr;  // mirrored by the hero controller
    bool overlayActive = false;        // a dialogue panel is shown (written by frame)
    DialogueState* dialogue = &ownDialogue_;  // panel, speech line, key items; the game's once lent
    const MenuTextures* hudTextures = nullptr;  // HUD pictures (menu slots 19-22, 55-57); none: no HUD
    BodyDimensions body;               // hero and creature sizes; filled by the hero set-up

private:
    bool loadFrom(PackedReader& reader, SceneResources& resources);
    void stepOne(FigureState*& cursor);

    std::vector<FigureState*> stepTargets_;  // scratch of stepOne, kept to avoid allocating per step
    DialogueState ownDialogue_;              // used until the game lends its own
};

}  // namespace game
