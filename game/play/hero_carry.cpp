// Carrying, sawing and letting go. The controller decides when an action is
// possible and moves the carried creature; the hero figure's animations play
// the action and report its key moment through a scene variable ("b_cipelhet"
// when the hands grasp, "b_elenged" when they open, "b_fűrészelhet" when the
// saw bites). Picking up runs in two phases during which the hero stands
// still: the pick-up animation, then 0.25 s in which the creature moves from
// where it lay to the carry point.
#include <cmath>

#include "game/play/creature_controller.h"
#include "game/play/hero_controller.h"
#include "game/play/hero_variables.h"
#include "game/scene/creature.h"
#include "game/scene/figure.h"
#include "game/scene/scene.h"
#include "game/shell/keyboard.h"

namespace game {

namespace {

constexpr float kMoveTime = 0.25f;    // seconds from the rest point to the carry point
constexpr float kReachHeight = 23.0f;  // how far a creature's centre may lie from y + 23.5
constexpr float kReachCentre = 23.5f;  // centre of that band below the hero's centre

}  // namespace

Vec2 HeroController::carryPosition() const {
    const BodyDimensions& b = scene->body;
    const float half = b.heroHeight / 2.0f;
    const float d = b.carryDistance;
    const float s = std::sin(shownAngle);
    const float c = std::cos(shownAngle);
    const float side = facingLeft ? -1.0f : 1.0f;
    return Vec2(position.x - half * s + side * d * c, position.y + half - half * c - side * d * s);
}

void HeroController::placeCarried(const Vec2& at, float angle) {
    carried->x = at.x;
    carried->y = at.y;
    carried->drawnAngle = angle;
    updateCreatureCorners(*scene, *carried);
}

// The last creature of the list that lies in front of the hero within reach,
// at rest and solid (for sawing: sawable and solid).
Creature* HeroController::creatureInFront(bool sawable) const {
    Creature* found = nullptr;
    const float reach = static_cast<float>(pickReach);
    for (const auto& entry : scene->creatures) {
        Creature& c = *entry;
        if (!c.solid) continue;
        if (sawable ? !c.sawable : c.velocity.y != 0.0f) continue;
        if (std::fabs(std::trunc(c.y - (position.y + kReachCentre))) > kReachHeight) continue;
        const float ahead = facingLeft ? position.x - c.x : c.x - position.x;
        if (!(ahead > 0.0f && ahead < reach)) continue;
        if (!sawable) {
            // Nothing solid may stand on it.
            bool supports = false;
            for (const auto& other : scene->creatures) {
                if (other->solid && (other->supporterA == &c || other->supporterB == &c)) supports = true;
            }
            if (supports) continue;
        }
        found = &c;
    }
    return found;
}

// The pick-up phases; true ends the frame (the hero stands still meanwhile).
bool HeroController::runCarryPhases(float dt) {
    if (carried == nullptr) {
        pickPhase = false;
        movePhase = false;
        return false;
    }
    if (pickPhase) {
        setSceneValue(herovar::kCarrying, 1.0f);
        setSceneValue(herovar::kRun, 0.0f);
        placeCarried(restPoint, restAngle);
        if (sceneValue(herovar::kGrasp) == 1.0f) {
            setSceneValue(herovar::kGrasp, 0.0f);
            pickPhase = false;
            movePhase = true;
            moveTimer = dt;
            placeCarried(carryPoint + (restPoint - carryPoint) * (1.0f - 16.0f * moveTimer * moveTimer), restAngle);
        }
    } else if (movePhase) {
        moveTimer += dt;
        if (moveTimer > kMoveTime) {
            movePhase = false;
            placeCarried(carryPoint, restAngle);
        } else {
            placeCarried(carryPoint + (restPoint - carryPoint) * (1.0f - 16.0f * moveTimer * moveTimer), restAngle);
        }
    } else {
        return false;
    }
    heroFigure->variables.set("x", position.x);
    heroFigure->variables.set("y", position.y);
    return true;
}

// The hands open on a pending put-down; in the air or sliding nothing is held.
void HeroController::releaseCarriedOnSignal() {
    if (carried == nullptr) return;
    if (!((putDownPending && sceneValue(herovar::kRelease) == 1.0f) || airborne || sliding != 0.0f)) return;
    setSceneValue(herovar::kRelease, 0.0f);
    dropCarried(true);
}

void HeroController::serveSaw() {
    sawAllowed = !airborne && sliding == 0.0f && keyDown(kKeyCtrl) && carried == nullptr;
    if (sceneValue(herovar::kSawBite) != 1.0f) return;
    setSceneValue(herovar::kSawBite, 0.0f);
    if (Creature* target = creatureInFront(true)) startBreaking(*target);
}

// Alt or Down: put down what is held, or pick up the creature in front.
bool HeroController::pickUpOrPutDown() {
    if (!(keyDown(kKeyAlt) || keyDown(kKeyDown)) || freeFlight || airborne) {
        pickLatch = false;
        return false;
    }
    if (sceneValue(herovar::kJump) != 0.0f) {
        pickLatch = false;
        return false;
    }
    if (pickLatch) return false;
    if (carried != nullptr) {
        carried->referenceHeight = carried->y;
        putDownPending = true;
        // The animation keeps the hero from turning until it clears this.
        setSceneValue(herovar::kTurnLock, 1.0f);
        pickLatch = true;
        return false;
    }
    Creature* candidate = sliding == 0.0f ? creatureInFront(false) : nullptr;
    if (candidate == nullptr) {
        pickLatch = true;
        return false;
    }
    carried = candidate;
    carried->riddenFigure = nullptr;
    scene->carriedCreature = carried;
    setSceneValue(herovar::kCarrying, 1.0f);
    restPoint = Vec2(carried->x, carried->y);
    restAngle = carried->drawnAngle;
    carryPoint = carryPosition();
    pickPhase = true;
    movePhase = false;
    carried->velocity.y = kUnsettledSpeed;
    // A pick-up leaves pickLatch clear: Alt held through it puts the creature down again.
    return true;
}

// Holding: the creature at the carry point, turned with the ground. When it
// would cross the level, a turn is undone, or else the hero steps back.
void HeroController::holdCarried() {
    if (carried == nullptr || pickPhase || movePhase) return;
    auto place = [&] {
        placeCarried(carryPosition(), shownAngle);
        carried->groundAngle = shownAngle;
    };
    place();
    const auto& k = carried->corners;
    if (!workingSet_->queryAny(k[0], k[2], carried, nullptr) && !workingSet_->queryAny(k[1], k[3], carried, nullptr)) {
        return;
    }
    if (turned) {
        facingLeft = !facingLeft;
    } else {
        position = previous;
        position.x += facingLeft ? 1.0f : -1.0f;
    }
    place();
}

}  // namespace game
