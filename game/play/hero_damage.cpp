// Hero damage, death and respawn. The hero has no hit points of its own: the
// scene keeps health in half hearts and a reserve of extra units. Units go
// when the level data raises "halál" (kills) or "b_sebez" (hurts) and after
// long falls. Losing a whole heart starts a death sequence of 1.5 s, after
// which the hero reappears at the checkpoint of the current level part with
// that part's creatures put back where they started.
#include <cmath>

#include "game/play/creature_controller.h"
#include "game/play/hero_controller.h"
#include "game/play/hero_variables.h"
#include "game/scene/creature.h"
#include "game/scene/scene.h"
#include "game/shell/keyboard.h"

namespace game {

namespace {

constexpr float kDeathSequence = 1.5f;  // seconds from death to respawn

// The checkpoint index the level data keeps in "part", within the table.
int32_t currentPart(const Scene& scene) {
    const float* part = scene.variables.lookup("part");
    if (part == nullptr || !(*part >= 0.0f) || *part >= static_cast<float>(Scene::kCheckpointCount)) return 0;
    return static_cast<int32_t>(*part);
}

}  // namespace

// Death and damage come first in a frame: a running death sequence is all
// the frame does.
bool HeroController::serveDeathAndDamage(float dt) {
    if (dying) {
        deathTimer += dt;
        startDeath();
        if (deathTimer > kDeathSequence) respawn();
        return true;
    }
    deathTimer = 0.0f;

    // "halál" is consumed every frame; the frame right after a respawn
    // consumes it without effect, so a value raised during the sequence does
    // not kill the hero again.
    if (const float* kill = scene->variables.lookup(herovar::kKill)) {
        const float v = *kill;
        setSceneValue(herovar::kKill, 0.0f);
        if (!justRespawned && std::isfinite(v) && std::fmod(std::trunc(v), 2.0f) == 1.0f) {
            dropCarried(true);
            takeDamage(2);
            startDeath();
            justRespawned = false;
            return true;
        }
    }
    justRespawned = false;

    if (sceneValue(herovar::kHurt) == 1.0f) {
        setSceneValue(herovar::kHurt, 0.0f);
        dropCarried(false);
        const bool absorbed = takeDamage(1);
        if (!absorbed && scene->health % 2 == 0) startDeath();
    }
    return false;
}

bool HeroController::takeDamage(int32_t units) {
    scene->reserve -= units;
    if (scene->reserve >= 0) return true;
    scene->health += scene->reserve;
    scene->reserve = 0;
    if (scene->health <= 0) {
        scene->health = 0;
        scene->dead = true;
    }
    return false;
}

void HeroController::startDeath() {
    setSceneValue(herovar::kDying, 1.0f);
    setSceneValue(herovar::kRun, 0.0f);
    dying = true;
}

void HeroController::checkLandingDamage() {
    deathTimer = 0.0f;
    const BodyDimensions& b = scene->body;
    const float fall = position.y - fallReference;
    bool died = false;
    if (fall > b.landingKillHeight) {
        takeDamage(2);
        startDeath();
        died = true;
    } else if (fall > b.landingHurtHeight) {
        const bool absorbed = takeDamage(1);
        if (!absorbed && scene->health % 2 == 0) {
            startDeath();
            died = true;
        }
    }
    verticalSpeed = 0.0f;
    if (died) rebuildWorkingSetNow();
}

void HeroController::respawn() {
    returnToCheckpoint();
    setSceneValue(herovar::kDying, 0.0f);
    deathTimer = 0.0f;
    dying = false;
    justRespawned = true;
}

void HeroController::returnToCheckpoint() {
    const int32_t part = currentPart(*scene);
    auto& creatures = scene->creaturesByPart[static_cast<size_t>(part)];
    const auto& starts = scene->creatureStartsByPart[static_cast<size_t>(part)];
    for (size_t i = 0; i < creatures.size() && i < starts.size(); ++i) {
        resetCreatureForRespawn(*creatures[i], starts[i]);
    }

    position = scene->checkpoints[static_cast<size_t>(part)];
    fallReference = position.y;
    previous = position;
    verticalSpeed = 0.0f;
    airborne = false;
    sliding = 0.0f;
    shownAngle = 0.0f;
    smoothedAngle = 0.0f;
    standingFigure = nullptr;
    standingCreature = nullptr;
    groundAngle = 0.0f;
    previousGroundAngle = 0.0f;

    for (const auto& creature : scene->creatures) creature->velocity.y = kUnsettledSpeed;
    rebuildWorkingSetNow();
}

// Backspace returns the hero to the checkpoint at a quiet moment, without cost.
void HeroController::returnToCheckpointOnKey() {
    if (!keyDown(kKeyBackspace)) {
        backspaceLatch = false;
        return;
    }
    if (backspaceLatch || airborne) return;
    if (sliding != 0.0f || carried != nullptr) return;
    returnToCheckpoint();
    backspaceLatch = true;
}

void HeroController::dropCarried(bool unsettle) {
    if (carried == nullptr) return;
    if (unsettle) carried->velocity.y = kUnsettledSpeed;
    carried = nullptr;
    putDownPending = false;
    pickPhase = false;
    movePhase = false;
    scene->carriedCreature = nullptr;
}

}  // namespace game
