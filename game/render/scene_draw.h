// Drawing a level scene: Scene::frame and Scene::draw (declared in
// game/scene/scene.h) and the per-element operations they use. Everything is
// drawn in immediate mode through the drawing layer (gl_draw.h), one quad per
// element, every frame; nothing is culled. Drawing allocates nothing.
//
// Figures: a figure is drawn only in a frame in which one of its animation
// states set its current texture; drawing resets it to -1 afterwards. Each
// drawing refreshes the figure's world boxes and sets its `drawnOnce` flag,
// which collision and contact tests use to ignore figures never drawn.
#pragma once

#include <cstdint>

class Renderer;

namespace game {

class Figure;
struct Picture;
struct Creature;
class Scene;

// The part of the background picture shown for a camera position, as texture
// coordinates: the picture's u0 .. u1 spans the screen's width, v1 its top and
// v0 its bottom.
struct BackgroundWindow {
    float u0, u1;  // left and right
    float v0, v1;  // bottom and top
};

// The background window slides across the picture as the camera crosses the
// scene. Computed in floating point; a scene no wider (or higher) than the view
// pins the window at the left (u0 = 0) or the top (v1 = 1).
BackgroundWindow backgroundWindow(const Scene& scene, float cameraX, float cameraY);

// One figure with the offset (ox, oy) and opacity o; see above.
void drawFigure(Figure& figure, float ox, float oy, float opacity, const Renderer& renderer);
// One picture through its stored corners, texture coordinates by its mirror
// mode (0 .. 3); any other mirror mode draws nothing.
void drawPicture(const Picture& picture, float ox, float oy, float opacity, const Renderer& renderer);
// One creature: advances its break animation (16 frames per second; once
// played out it is no longer solid and fades out over two seconds) and its
// fade, then draws its current frame. A creature without frames is not drawn.
void drawCreature(Creature& creature, float ox, float oy, float opacity, float dt, const Renderer& renderer);

}  // namespace game
