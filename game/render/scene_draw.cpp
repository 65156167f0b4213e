// Scene::frame and Scene::draw. The frame evaluates zones and items, tests the
// end flag (a level that ends draws nothing more and steps no state), then
// draws: the background with the view unzoomed, the figure states stepped
// with the view zoomed, ten layers (creatures before layer 5; then the layer's
// pictures; then its figures in figure order), the HUD and the dialogue panel.
#include "game/render/scene_draw.h"

#include <cmath>

#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/render/text.h"
#include "game/scene/scene.h"
#include "game/shell/renderer.h"

namespace game {

namespace {

constexpr float kHalfScreenWidth = 400.0f;
constexpr float kHalfScreenHeight = 300.0f;
constexpr float kCreatureFramesPerSecond = 16.0f;
constexpr float kCreatureFadeRate = 0.5f;

// HUD picture slots of the menu textures.
constexpr int kSlotFullHealth = 19;
constexpr int kSlotHalfHealth = 20;
constexpr int kSlotReserve = 21;
constexpr int kSlotBoard = 22;
constexpr int kSlotFirstKeyItem = 55;
constexpr float kIconSize = 32.0f;

void alphaBlendedTexturing() {
    gfx::setBlending(true);
    gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
    gfx::setTexturing(true);
}

// The cosine and sine of a turn by `angle` as the drawing applies it (the
// y axis points down, so the turn is by -angle).
struct Turn {
    float c, s;
    explicit Turn(float angle) : c(std::cos(-angle)), s(std::sin(-angle)) {}
};

// A quad of w x h turned by `turn` about the pivot (x + rx, y + ry); corner
// order and texture coordinates as the figure drawing defines them.
void drawTurnedQuad(const Renderer& renderer, float x, float y, float rx, float ry, float hw, float hh, const Turn& turn,
                    bool mirror, float ox, float oy) {
    const float c = turn.c;
    const float s = turn.s;
    const float uRight = mirror ? 0.0f : 1.0f;
    const float uLeft = mirror ? 1.0f : 0.0f;
    const float dx[4] = {hw - rx, -hw - rx, -hw - rx, hw - rx};
    const float dy[4] = {hh - ry, hh - ry, -hh - ry, -hh - ry};
    const float u[4] = {uRight, uLeft, uLeft, uRight};
    const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    gfx::Vertex corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = {x + rx + c * dx[i] - s * dy[i] + ox, y + ry + s * dx[i] + c * dy[i] + oy, u[i], v[i]};
    }
    gfx::drawQuad(renderer, corners);
}

// A 32 x 32 HUD icon with the picture upright: v = 1 at its top.
void drawIcon(const Renderer& renderer, unsigned int texture, float x, float y) {
    gfx::bindTexture(texture);
    gfx::drawRect(renderer, x, y, x + kIconSize, y + kIconSize, 0.0f, 1.0f, 1.0f, 0.0f);
}

void drawHud(const Scene& scene, const MenuTextures& hud, float opacity, const Renderer& renderer) {
    // The icons take opaque white scaled by the frame's opacity.
    gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
    gfx::setColour(1.0f, 1.0f, 1.0f, opacity);
    const int32_t h = scene.health;
    for (int32_t j = 0; j < (h + 1) / 2; ++j) {
        const bool half = j == h / 2 && h % 2 != 0;
        drawIcon(renderer, hud.slot[half ? kSlotHalfHealth : kSlotFullHealth], 40.0f * static_cast<float>(j), 10.0f);
    }
    for (int32_t j = 0; j < scene.reserve; ++j) {
        drawIcon(renderer, hud.slot[kSlotReserve], 40.0f * static_cast<float>(j), 50.0f);
    }
    float y = 160.0f;
    for (int k = 0; k < DialogueState::kKeyItemCount; ++k) {
        if (!scene.dialogue->keyItems[static_cast<size_t>(k)]) continue;
        drawIcon(renderer, hud.slot[kSlotFirstKeyItem + k], 10.0f, y);
        y += 50.0f;
    }
}

void drawDialoguePanel(const Scene& scene, float opacity, Renderer& renderer) {
    const float f = scene.dialogue->overlayFade;
    if (!(f > 0.0f)) return;
    if (scene.hudTextures != nullptr) {
        gfx::bindTexture(scene.hudTextures->slot[kSlotBoard]);
        gfx::setColour(1.0f, 1.0f, 1.0f, f * opacity);
        gfx::drawRect(renderer, 0.0f, 400.0f, 800.0f, 600.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    }
    gfx::setTexturing(true);
    gfx::setColour(1.0f, 1.0f, 1.0f, opacity);
    drawText(renderer, 0, 0, 450, 14, 14, scene.dialogue->overlayMessage, true, -1.0f);
}

// One axis of the background window: the left (or bottom) coordinate for a
// camera at `camera` in a scene `extent` long seen through a view `view` long,
// showing the fraction `part` of the picture.
float windowStart(float camera, float extent, float view, float part) {
    const float room = extent - view;
    if (!(room > 0.0f)) return 0.0f;
    return camera / room * (1.0f - part);
}

}  // namespace

BackgroundWindow backgroundWindow(const Scene& scene, float cameraX, float cameraY) {
    const float fx = scene.backgroundWindowWidth / scene.viewWidth;
    const float fy = scene.backgroundWindowHeight / scene.viewHeight;
    const float sceneWidth = static_cast<float>(scene.width);
    const float sceneHeight = static_cast<float>(scene.height);
    BackgroundWindow w;
    w.u0 = windowStart(cameraX, sceneWidth, scene.viewWidth, fx);
    w.u1 = w.u0 + fx;
    w.v1 = 1.0f - windowStart(cameraY, sceneHeight, scene.viewHeight, fy);
    w.v0 = w.v1 - fy;
    if (w.u0 < 0.0f) {
        w.u1 -= w.u0;
        w.u0 = 0.0f;
    }
    if (w.v0 < 0.0f) {
        w.v1 -= w.v0;
        w.v0 = 0.0f;
    }
    if (w.u1 > 1.0f) w.u1 = 1.0f;  // u0 is kept
    if (w.v1 > 1.0f) {
        w.v0 -= w.v1 - 1.0f;
        w.v1 = 1.0f;
    }
    return w;
}

void drawFigure(Figure& figure, float ox, float oy, float opacity, const Renderer& renderer) {
    if (figure.currentTexture >= 0) {
        const float rx = figure.value("rotatex");
        const float ry = figure.value("rotatey");
        const Turn turn(figure.value("rotate"));
        const float x = figure.value("x");
        const float y = figure.value("y");
        const bool mirror = figure.value("mirror") != 0.0f;
        alphaBlendedTexturing();
        gfx::bindTexture(static_cast<unsigned int>(figure.currentTexture));
        gfx::setColour(1.0f, 1.0f, 1.0f, opacity * figure.opacity);
        drawTurnedQuad(renderer, x, y, rx, ry, static_cast<float>(figure.width) * 0.5f,
                       static_cast<float>(figure.height) * 0.5f, turn, mirror, ox, oy);

        // The boxes turn with the figure about its centre, not about the pivot.
        const float c = turn.c;
        const float s = turn.s;
        const size_t n = figure.localBoxes.size();
        figure.worldBoxes.resize(n);  // same size every frame after the first: no allocation
        for (size_t i = 0; i < n; ++i) {
            const CollisionBox& local = figure.localBoxes[i];
            CollisionBox& world = figure.worldBoxes[i];
            world.first = Vec2(x + c * local.first.x - s * local.first.y, y + s * local.first.x + c * local.first.y);
            world.second =
                Vec2(x + c * local.second.x - s * local.second.y, y + s * local.second.x + c * local.second.y);
        }
        figure.drawnOnce = true;
    }
    // An animation state must set the texture again for the next frame.
    figure.currentTexture = -1;
}

void drawPicture(const Picture& picture, float ox, float oy, float opacity, const Renderer& renderer) {
    // Texture coordinates of the corners P0 .. P3 for mirror modes 0 .. 3.
    static const float kUv[4][4][2] = {
        {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
        {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
    };
    if (picture.mirror > 3 || picture.texture < 0) return;
    gfx::setColour(picture.red, picture.green, picture.blue, picture.alpha * opacity);
    alphaBlendedTexturing();
    gfx::bindTexture(static_cast<unsigned int>(picture.texture));
    gfx::Vertex corners[4];
    for (int i = 0; i < 4; ++i) {
        const float* uv = kUv[picture.mirror][i];
        corners[i] = {picture.corners[i].x + ox, picture.corners[i].y + oy, uv[0], uv[1]};
    }
    gfx::drawQuad(renderer, corners);
}

void drawCreature(Creature& creature, float ox, float oy, float opacity, float dt, const Renderer& renderer) {
    const float frameCount = static_cast<float>(creature.frameCount);
    if (creature.breaking) {
        creature.breakFrame += dt * kCreatureFramesPerSecond;
        if (creature.breakFrame > frameCount) {
            // Played out: it stays on its last frame, leaves collision and zones and fades out.
            creature.breaking = false;
            creature.solid = false;
            creature.fade = 0.0f;
            creature.fadeRate = kCreatureFadeRate;
            creature.breakFrame = frameCount - 1.0f;
        }
    }
    creature.fade += dt * creature.fadeRate;
    if (creature.fade >= 1.0f) {
        creature.fade = 1.0f;
        creature.fadeRate = 0.0f;
    }
    if (creature.frameCount <= 0) return;
    gfx::setColour(1.0f, 1.0f, 1.0f, (1.0f - creature.fade) * opacity);
    alphaBlendedTexturing();
    const int32_t frame = static_cast<int32_t>(creature.breakFrame) % creature.frameCount;
    gfx::bindTexture(static_cast<unsigned int>(creature.frames[static_cast<size_t>(frame < 0 ? 0 : frame)]));
    drawTurnedQuad(renderer, creature.x, creature.y, creature.pivot.x, creature.pivot.y,
                   static_cast<float>(creature.width / 2), static_cast<float>(creature.height / 2),
                   Turn(creature.drawnAngle), false, ox, oy);
    gfx::setBlending(false);
}

int32_t Scene::frame(float dt, float opacity, Renderer& renderer) {
    const float hx = hero ? hero->value("x") : 0.0f;
    const float hy = hero ? hero->value("y") : 0.0f;
    const int32_t ix = static_cast<int32_t>(hx);
    const int32_t iy = static_cast<int32_t>(hy);
    updateZones(ix, iy);
    updateItems(ix, iy, dt);
    if (endFlagReached(ix, iy)) return 1;
    draw(dt, hx - kHalfScreenWidth, hy - kHalfScreenHeight, opacity, renderer);
    overlayActive = dialogue->overlayFade > 0.0f;
    return dead ? 2 : 0;
}

void Scene::draw(float dt, float cameraX, float cameraY, float opacity, Renderer& renderer) {
    // Speech actions stepped below may set another line for this frame.
    dialogue->overlayMessage = " ";

    renderer.applyZoom(false);
    gfx::setTexturing(true);
    const std::vector<TextureSet>& sets = textureSets();
    if (!sets.empty() && sets[0].slot(0) >= 0) {
        const BackgroundWindow w = backgroundWindow(*this, cameraX, cameraY);
        gfx::bindTexture(static_cast<unsigned int>(sets[0].slot(0)));
        const gfx::Vertex corners[4] = {
            {0.0f, 0.0f, w.u0, w.v1}, {800.0f, 0.0f, w.u1, w.v1}, {800.0f, 600.0f, w.u1, w.v0}, {0.0f, 600.0f, w.u0, w.v0}};
        gfx::drawQuad(renderer, corners);
    }

    renderer.applyZoom(true);
    stepStates(dt);

    const float ox = -cameraX;
    const float oy = -cameraY;
    for (uint32_t layer = 0; layer < static_cast<uint32_t>(kLayerCount); ++layer) {
        if (layer == 5) {
            for (const auto& c : creatures) drawCreature(*c, ox, oy, opacity, dt, renderer);
        }
        for (const Picture& p : pictureLayers[layer]) drawPicture(p, ox, oy, opacity, renderer);
        for (const auto& f : figures) {
            if (f->layer == layer && f->active) drawFigure(*f, ox, oy, opacity, renderer);
        }
    }

    renderer.applyZoom(false);
    gfx::setBlending(true);
    gfx::setTexturing(true);
    if (hudTextures != nullptr) drawHud(*this, *hudTextures, opacity, renderer);
    drawDialoguePanel(*this, opacity, renderer);
}

}  // namespace game
