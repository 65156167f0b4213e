// The frame of the hero, in a fixed order: working-set schedule, angle cache,
// death and damage, platform carry, carry phases, jump signals, release, saw,
// motion, keys, return to checkpoint, pick-up, then contact with the level
// and the published outputs. A step that ends the frame returns at once, so
// a frame that ends early publishes nothing (the figure keeps last frame's
// values); the animation data relies on that order.
#include "game/play/hero_controller.h"

#include <cmath>
#include <iterator>

#include "game/play/creature_controller.h"
#include "game/play/hero_variables.h"
#include "game/scene/creature.h"
#include "game/scene/figure.h"
#include "game/scene/scene.h"
#include "game/shell/keyboard.h"

namespace game {

namespace {

constexpr float kWalkFactorHeld = 0.7f;   // a walking key is held
constexpr float kWalkFactorFree = 0.3f;   // no walking key
constexpr float kAirStep = 100.0f;        // sideways speed in the air, units/s
constexpr float kAirRunStep = 140.0f;     // the same while running
constexpr float kSlideSpeed = 500.0f;     // downhill speed while sliding, units/s
constexpr float kFlightStep = 25.0f;      // free flight: units per frame per arrow key
constexpr float kBoredAfter = 30.0f;      // idle seconds before the bored animation
constexpr float kBoredUntil = 33.0f;      // idle seconds at which the idle cycle restarts

}  // namespace

HeroController::HeroController() = default;
HeroController::~HeroController() = default;

void HeroController::setUp(Scene& levelScene, const Keyboard& keys, Figure& figure) {
    scene = &levelScene;
    keyboard = &keys;
    heroFigure = &figure;
    position = Vec2(figure.value("x"), figure.value("y"));
    previous = position;
    frameStart = position;
    fallReference = position.y;
    airborne = false;
    verticalSpeed = 0.0f;
    sliding = 0.0f;
    shownAngle = 0.0f;

    // Gravity and the jumper height come first: the launch speed is made of them.
    gravity = 1000.0f;
    const float s = 48.0f;
    highJumpHeight = 3.5f * s;
    jumpHeight = 2.5f * s;
    jumpSpeed = std::sqrt(5.0f * s * gravity);
    levelScene.body = BodyDimensions::of(30.0f, 96.0f, s);
    levelScene.body.jumperLaunchSpeed = std::sqrt(2.0f * gravity * highJumpHeight);
    pickReach = 50;
    freeFlight = false;

    for (const auto& creature : levelScene.creatures) creature->velocity.y = kUnsettledSpeed;
    for (const char* name : {herovar::kRunJump, herovar::kRelease, herovar::kKeyLock}) {
        if (levelScene.variables.lookup(name) == nullptr) levelScene.variables.create(name, 0.0f);
    }
    workingSet_ = std::make_unique<CollisionWorkingSet>(levelScene);
}

void HeroController::rebuildWorkingSetNow() {
    workingSet_->rebuildAround(position.x);
    rebuildTimer = 0.0f;
    rebuildStep1 = rebuildStep2 = rebuildStep3 = false;
}

void HeroController::frame(float dt) {
    updateCorners(*scene);
    updateCreatures(dt);
    updateHero(dt);
}

void HeroController::updateCreatures(float dt) { game::updateCreatures(*scene, carried, dt); }

void HeroController::updateHero(float dt) {
    // The moving flag and the noted turn belong to this frame only.
    moving = false;
    turned = false;
    // The signals the data raised for this frame, noted before any is consumed.
    raisedSignals = 0;
    for (uint32_t i = 0; i < std::size(herovar::kRaisedSignals); ++i) {
        if (sceneValue(herovar::kRaisedSignals[i]) != 0.0f) raisedSignals |= 1u << i;
    }

    runRebuildSchedule(dt);
    refreshAngleCache(groundAngle);
    if (serveDeathAndDamage(dt)) return;

    frameStart = position;
    carryWithPlatform();
    if (airborne) {
        standingFigure = nullptr;
        standingCreature = nullptr;
    }
    if (runCarryPhases(dt)) return;
    serveJumpSignals();
    releaseCarriedOnSignal();
    serveSaw();
    move(dt);
    if (!sawAllowed && readWalkingAndJumpingKeys()) return;
    returnToCheckpointOnKey();
    if (pickUpOrPutDown()) return;

    if (freeFlight) {
        freeMovement();
        return;
    }
    if (!contactWithLevel(dt)) return;
    holdCarried();
    publishFrameOutputs(dt);
}

// The working set is rebuilt in four steps spread over 0.4 s, so that no
// frame pays for all of it; the segment buffers flip only when complete.
void HeroController::runRebuildSchedule(float dt) {
    rebuildTimer += dt;
    const int32_t left = workingWindowLeft(position.x);
    const int32_t right = workingWindowRight(position.x);
    if (rebuildTimer > 0.1f && !rebuildStep1) {
        rebuildStep1 = true;
        workingSet_->rebuildNearCreatures(left, right);
    }
    if (rebuildTimer > 0.2f && !rebuildStep2) {
        rebuildStep2 = true;
        workingSet_->rebuildSegmentsFirstHalf(left, right);
    }
    if (rebuildTimer > 0.3f && !rebuildStep3) {
        rebuildStep3 = true;
        workingSet_->rebuildNearFigures(left, right);
    }
    if (rebuildTimer > 0.4f) {
        rebuildTimer = 0.0f;
        rebuildStep1 = rebuildStep2 = rebuildStep3 = false;
        workingSet_->rebuildSegmentsSecondHalf(left, right);
    }
}

void HeroController::refreshAngleCache(float angle) {
    cachedAngle = angle;
    sine = std::sin(angle);
    cosine = std::cos(angle);
}

float HeroController::sinOf(float angle) const { return angle == cachedAngle ? sine : std::sin(angle); }
float HeroController::cosOf(float angle) const { return angle == cachedAngle ? cosine : std::cos(angle); }

// A hero standing on a figure moves with it.
void HeroController::carryWithPlatform() {
    if (standingFigure == nullptr) return;
    const Vec2 now(standingFigure->value("x"), standingFigure->value("y"));
    const Vec2 delta = now - standingFigure->previousPosition;
    position = position + delta;
    previous = position;
    if (pickPhase || movePhase) {
        restPoint = restPoint + delta;
        carryPoint = carryPoint + delta;
    }
}

void HeroController::serveJumpSignals() {
    if (sceneValue(herovar::kTakeOff) == 1.0f) {
        setSceneValue(herovar::kTakeOff, 0.0f);
        if (airborne) {
            jumpEnded = true;
        } else {
            // The standing jump the animation asked for leaves the ground now.
            upLatch = true;
            verticalSpeed = jumpSpeed;
            airborne = true;
            letGoAsInFall();
            standingFigure = nullptr;
            standingCreature = nullptr;
            jumpEnded = false;
            fallReference = position.y - jumpHeight;
        }
    }
    if (sceneValue(herovar::kJumpEnd) == 1.0f) {
        setSceneValue(herovar::kJumpEnd, 0.0f);
        jumpEnded = true;
    }
}

void HeroController::move(float dt) {
    if (airborne) {
        position.y = position.y - verticalSpeed * dt + gravity * dt * dt / 2.0f;
        verticalSpeed -= gravity * dt;
        const float step = sceneValue(herovar::kRun) == 1.0f ? kAirRunStep : kAirStep;
        if (keyDown(kKeyRight)) position.x += step * dt;
        if (keyDown(kKeyLeft)) position.x -= step * dt;
        return;
    }
    const float a = groundAngle;
    if (sliding != 0.0f) {
        if (carried != nullptr) {
            carried->referenceHeight = carried->y;
            dropCarried(false);
            setSceneValue(herovar::kCarrying, 0.0f);
        } else if (a != 0.0f) {
            // Downhill at a fixed speed along the slope.
            const float along = kSlideSpeed * dt;
            if (a >= 0.0f) {
                position.x -= along * cosOf(a);
                position.y += along * sinOf(a);
            } else {
                position.x += along * cosOf(a);
                position.y -= along * sinOf(a);
            }
        }
        return;
    }
    // The stride is a distance per frame, set by the walking animation: it is
    // not scaled by dt. The facing and walkFactor are last frame's.
    const float stride = (facingLeft ? -1.0f : 1.0f) * sceneValue(herovar::kStride) * walkFactor;
    position.x += cosOf(a) * stride;
    position.y -= sinOf(a) * stride;
}

// True when a running jump started (it ends the frame).
bool HeroController::readWalkingAndJumpingKeys() {
    if (sceneValue(herovar::kKeyLock) != 0.0f || sliding != 0.0f) return false;
    walkFactor = kWalkFactorFree;
    const bool turnLocked = sceneValue(herovar::kTurnLock) != 0.0f;
    if (keyDown(kKeyLeft) && !turnLocked) {
        if (!facingLeft) turned = true;
        moving = true;
        walkFactor = kWalkFactorHeld;
        facingLeft = true;
    }
    if (keyDown(kKeyRight) && !turnLocked) {
        if (facingLeft) turned = true;
        moving = true;
        walkFactor = kWalkFactorHeld;
        facingLeft = false;
    }
    if (!keyDown(kKeyUp)) {
        upLatch = false;
        return false;
    }
    if (airborne || carried != nullptr || freeFlight || pickPhase || movePhase) return false;
    if (sceneValue(herovar::kRunJump) == 1.0f && !upLatch) {
        // The running animation allows a jump at once; damage counts from here.
        airborne = true;
        verticalSpeed = jumpSpeed;
        fallReference = position.y;
        upLatch = true;
        return true;
    }
    if (!upLatch && jumpEnded) setSceneValue(herovar::kJump, 1.0f);
    return false;
}

void HeroController::freeMovement() {
    position = frameStart;
    if (keyDown(kKeyRight)) position.x += kFlightStep;
    if (keyDown(kKeyLeft)) position.x -= kFlightStep;
    if (keyDown(kKeyUp)) position.y -= kFlightStep;
    if (keyDown(kKeyDown)) position.y += kFlightStep;
    heroFigure->variables.set("x", position.x);
    heroFigure->variables.set("y", position.y);
    setSceneValue(herovar::kJump, 0.0f);
    airborne = false;
}

// The closing steps: publish the hero's state to its figure and to the
// animation data, and run the idle timer.
void HeroController::publishFrameOutputs(float dt) {
    previous = position;

    heroFigure->variables.set("rotate", shownAngle);
    heroFigure->variables.set("x", position.x);
    heroFigure->variables.set("y", position.y);
    heroFigure->variables.set("mirror", facingLeft ? 1.0f : 0.0f);

    setSceneValue(herovar::kSliding, sliding);
    setSceneValue(herovar::kMoving, moving ? 1.0f : 0.0f);
    if (sliding == 1.0f) setSceneValue(herovar::kMoving, 0.0f);

    setSceneValue(herovar::kCarrying, carried != nullptr && !putDownPending ? 1.0f : 0.0f);

    // Switching: Space on the ground, or a press kept while the switching
    // animation holds the keys with "b_tilt" exactly 1.0.
    const bool space = keyDown(kKeySpace);
    const float keyLock = sceneValue(herovar::kKeyLock);
    setSceneValue(herovar::kSwitching, (space && !airborne) || spaceLatch ? 1.0f : 0.0f);
    if (keyLock != 1.0f) spaceLatch = false;
    if (keyLock == 1.0f && space) spaceLatch = true;

    setSceneValue(herovar::kRun, keyDown(kKeyShift) && sliding == 0.0f ? 1.0f : 0.0f);
    setSceneValue(herovar::kSawing, sawAllowed ? 1.0f : 0.0f);

    // An idle hero plays its bored animation for 3 s every 33 s.
    const bool idle = !keyboard->anyDown() && !airborne && !scene->overlayActive && sliding == 0.0f;
    if (idle) {
        idleTime += dt;
        if (idleTime > kBoredAfter) setSceneValue(herovar::kBored, 1.0f);
        if (idleTime > kBoredUntil) {
            idleTime = 0.0f;
            setSceneValue(herovar::kBored, 0.0f);
        }
    } else {
        idleTime = 0.0f;
        setSceneValue(herovar::kBored, 0.0f);
    }

    scene->carriedCreature = carried;
}

void HeroController::letGoAsInFall() {
    if (carried == nullptr) return;
    carried->referenceHeight = carried->y;
    dropCarried(true);
    position = previous;
}

float HeroController::sceneValue(const char* name) const {
    const float* v = scene->variables.lookup(name);
    return v != nullptr ? *v : 0.0f;
}

void HeroController::setSceneValue(const char* name, float value) { scene->variables.set(name, value); }

bool HeroController::keyDown(int32_t code) const { return keyboard->isDown(code) != 0; }

}  // namespace game
