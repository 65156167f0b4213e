// The creatures' physics: every creature of a level gets the same simple
// kinematics as the hero's body, scaled to an S x S square. It lies still,
// slides down slopes, follows the ground, falls, lands on floors, slopes,
// corners and other creatures, rides moving figures, and breaks after a long
// fall when it is fragile. Creatures may be anywhere in the level, so all of
// their queries search the whole scene.
#pragma once

#include "game/scene/vec2.h"

namespace game {

class Scene;
struct Creature;

// The vertical speed that marks a creature that must settle again (start of a
// fall, let go by the hero, respawn); exactly 0 means "at rest".
constexpr float kUnsettledSpeed = -0.1f;

// Corner points of every creature whose moved flag is set: the square turned
// by its drawn angle about its bottom centre. Runs before updateCreatures.
void updateCorners(Scene& scene);
// The same for one creature, whatever its moved flag.
void updateCreatureCorners(const Scene& scene, Creature& creature);

// One frame of every creature, in list order. `carried` is never moved here.
void updateCreatures(Scene& scene, const Creature* carried, float dt);

// A fragile creature that lands after falling more than 2 S starts breaking
// (true); otherwise its reference height becomes its y (false).
bool breakOnLanding(const Scene& scene, Creature& creature);

// The break animation starts; drawing plays it once, after which the
// creature is no longer solid and fades out.
void startBreaking(Creature& creature);

// Back to its start position with the values of a fresh level.
void resetCreatureForRespawn(Creature& creature, const Vec2& start);

}  // namespace game
