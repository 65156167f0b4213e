// The hero's contact with the level, after the motion step has moved its
// centre: keep a walking hero's feet on the ground, lift it onto small steps,
// let it walk off edges or hold it at them, land a falling hero on floors,
// slopes and corners, stop it under ceilings and against walls.
//
// Everything is done with first-hit queries and one-unit moves, in a fixed
// order: ground (on the ground), jumpers, landing, corner catches, ceiling and
// walls (in the air), walls (on the ground), then the angle smoothing. The
// order decides where the hero ends up on corners and ledges, so it is kept
// exactly; so are the loops that step one unit at a time and ask again.
#include <cmath>

#include "game/play/hero_controller.h"
#include "game/play/hero_variables.h"
#include "game/scene/creature.h"
#include "game/scene/figure.h"
#include "game/scene/scene.h"

namespace game {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCornerSteepness = 0.321751f;  // atan(1/3): a caught edge steeper than this counts as flat
constexpr float kAirWallLimit = 14.0f;         // largest wall correction in the air
constexpr float kEdgeProbeReach = 4.0f;        // vertical reach of the edge and corner probes
constexpr float kWallPushSpeed = 50.0f;        // units/s the body edge pushes the hero off a wall on the ground
constexpr int kSettleTries = 5;                // ground up to 4 units lower is followed

// Rounding of contact heights and head points: add 0.5, truncate toward zero.
float rounded(float v) { return static_cast<float>(truncateToInt(v + 0.5f)); }
float truncated(float v) { return static_cast<float>(truncateToInt(v)); }
Vec2 contactOf(const CollisionHit& hit) { return Vec2(static_cast<float>(hit.x), static_cast<float>(hit.y)); }

// One step of a loop that moves the hero until a probe is clear. The loops
// end because every step moves the hero away from what it touches; far out
// (beyond 2^24 units) a unit step no longer changes a float, and the loop
// stops there instead of spinning for ever. False when nothing moved.
bool stepped(float& coordinate, float step) {
    const float before = coordinate;
    coordinate += step;
    return coordinate != before;
}

}  // namespace

void HeroController::standOn(const CollisionHit& ground) {
    groundAngle = ground.angle;
    standingFigure = ground.figure;
    standingCreature = ground.creature;
}

bool HeroController::groundBy(WorkingSetQuery query, const Vec2& p1, const Vec2& p2, CollisionHit* hit) {
    CollisionHit local;
    CollisionHit& h = hit != nullptr ? *hit : local;
    if (!((*workingSet_).*query)(p1, p2, carried, &h)) return false;
    standOn(h);
    return true;
}

bool HeroController::groundFloor(const Vec2& p1, const Vec2& p2, CollisionHit* hit) {
    return groundBy(&CollisionWorkingSet::queryFloor, p1, p2, hit);
}

bool HeroController::groundSlope(const Vec2& p1, const Vec2& p2, CollisionHit* hit) {
    return groundBy(&CollisionWorkingSet::querySlope, p1, p2, hit);
}

bool HeroController::anyContact(const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit) const {
    return workingSet_->queryAny(p1, p2, excluded, hit);
}

bool HeroController::probeHeroSide(int side, float fraction, CollisionHit* hit) const {
    const BodyDimensions& b = scene->body;
    return probeBodySide(*scene, previous, position, groundAngle, b.heroHeight, b.heroWidth / 2.0f, fraction, side,
                         carried, hit);
}

bool HeroController::contactWithLevel(float dt) {
    previousGroundAngle = groundAngle;
    groundAngle = 0.0f;
    const bool wasAirborne = airborne;

    if (!wasAirborne) keepFeetOnGround();

    // A jumper under the feet launches the hero, whatever happened above.
    if (standingFigure != nullptr && standingFigure->jumper) {
        launchFromJumper(position.y - scene->body.creatureSize);
        return false;
    }

    if (wasAirborne) {
        if (!landFromAir()) return false;
        stopAtCeiling();
        wallsInAir();
    } else {
        wallsOnGround(dt);
    }

    if (standingCreature != nullptr) standingFigure = standingCreature->riddenFigure;
    smoothAngle(dt);
    return true;
}

// On the ground: lift onto what the feet are in, or settle down onto ground
// up to a few units lower, or look ahead and behind before starting a fall.
void HeroController::keepFeetOnGround() {
    const BodyDimensions& b = scene->body;
    const float inset = b.heroFootInset;
    const float reach = b.groundProbeLength;
    sliding = 0.0f;

    auto footProbeFrom = [&] { return Vec2(position.x, position.y + inset); };
    auto footProbeTo = [&] { return Vec2(position.x, position.y + inset - reach); };
    if (groundFloor(footProbeFrom(), footProbeTo())) {
        do {
            if (!stepped(position.y, -1.0f)) break;
        } while (groundFloor(footProbeFrom(), footProbeTo()));
        return;
    }
    if (groundSlope(footProbeFrom(), footProbeTo())) {
        do {
            if (!stepped(position.y, -1.0f)) break;
        } while (groundSlope(footProbeFrom(), footProbeTo()));
        sliding = 1.0f;
        letGoAsInFall();
        return;
    }

    // Settle: one unit down, then tries one unit apart. The first try's probe
    // ends at the old feet, so following a drop of four units takes a fifth
    // try; with four the hero would hang level above a 4-unit step for good
    // (the edge check below reaches exactly that far and holds it).
    position.y += 1.0f;
    bool found = false;
    for (int attempt = 0; attempt < kSettleTries && !found; ++attempt) {
        const Vec2 from(position.x, position.y + inset - reach);
        const Vec2 to(position.x, position.y + inset);
        if (groundFloor(from, to)) {
            found = true;
        } else if (groundSlope(from, to)) {
            sliding = 1.0f;
            letGoAsInFall();
            found = true;
        } else {
            position.y += 1.0f;
        }
    }
    if (found) {
        position.y -= 1.0f;
        return;
    }
    position.y -= static_cast<float>(kSettleTries + 1);  // back to where it was
    checkEdges();
}

// Nothing under the feet: the ground one body width ahead and behind, along
// the previous surface, decides between holding the hero and a fall.
void HeroController::checkEdges() {
    const BodyDimensions& b = scene->body;
    const float w = b.heroWidth;
    const float half = b.heroHeight / 2.0f;
    const float a0 = previousGroundAngle;
    const float c = cosOf(a0);
    const float s = sinOf(a0);
    const Vec2 feet(position.x, position.y + b.heroFootInset);

    bool frontFloor = false;
    bool backFloor = false;
    float frontAngle = 0.0f;
    float backAngle = 0.0f;
    CollisionHit hit;

    const Vec2 front(position.x + w * c, position.y + half - w * s);
    const Vec2 frontTop(front.x, front.y - kEdgeProbeReach);
    const Vec2 frontBottom(front.x, front.y + kEdgeProbeReach);
    if (groundFloor(frontTop, frontBottom, &hit)) {
        frontFloor = true;
        frontAngle = hit.angle;
    } else if (!groundSlope(frontTop, frontBottom) && !anyContact(feet, front, carried)) {
        startFall();
        return;
    }

    const Vec2 back(position.x - w * c, position.y + half + w * s);
    const Vec2 backTop(back.x, back.y - kEdgeProbeReach);
    const Vec2 backBottom(back.x, back.y + kEdgeProbeReach);
    if (groundFloor(backTop, backBottom, &hit)) {
        backFloor = true;
        backAngle = hit.angle;
    } else if (!groundSlope(backTop, backBottom) &&
               !anyContact(feet, Vec2(position.x - w * c, position.y + b.heroFootInset + w * s), carried)) {
        startFall();
        return;
    }

    groundAngle = backFloor ? backAngle : (frontFloor ? frontAngle : a0);
}

void HeroController::startFall() {
    fallReference = position.y;
    airborne = true;
    verticalSpeed = 0.0f;
    standingFigure = nullptr;
    standingCreature = nullptr;
    groundAngle = 0.0f;
    letGoAsInFall();
}

void HeroController::launchFromJumper(float reference) {
    standingFigure->variables.set("jump", 1.0f);
    airborne = true;
    letGoAsInFall();
    verticalSpeed = scene->body.jumperLaunchSpeed;
    fallReference = reference;
    standingFigure = nullptr;
    standingCreature = nullptr;
}

// In the air: the landing sweep from the previous feet to the new ones, first
// for floors, then for slopes, then the foot corners while falling. False
// when a slope jumper launched the hero (the frame ends).
bool HeroController::landFromAir() {
    // Nothing can be carried in the air: it falls from where it is.
    dropCarried(true);
    const BodyDimensions& b = scene->body;
    const float half = b.heroHeight / 2.0f;
    const Vec2 from(previous.x, previous.y + b.heroFootInset);
    const Vec2 to(position.x, position.y + half);

    for (const bool slope : {false, true}) {
        CollisionHit hit;
        auto sweep = [&](const Vec2& end, CollisionHit* out) {
            return slope ? workingSet_->querySlope(from, end, nullptr, out)
                         : workingSet_->queryFloor(from, end, nullptr, out);
        };
        if (!sweep(to, &hit)) continue;
        // The first hit is not the nearest: shorten the sweep to just above
        // the contact while the contact lies well below the previous feet.
        for (;;) {
            if (!(static_cast<float>(hit.y) - half > previous.y + 5.0f)) break;
            CollisionHit nearer;
            if (!sweep(Vec2(static_cast<float>(hit.x), static_cast<float>(hit.y) - 1.0f), &nearer)) break;
            if (!(static_cast<float>(nearer.y) > previous.y + b.heroFootInset)) break;
            // A contact no higher than the last one would repeat forever.
            if (nearer.y >= hit.y) break;
            hit = nearer;
        }
        standOn(hit);
        position = Vec2(static_cast<float>(hit.x), static_cast<float>(hit.y) - half);
        airborne = false;
        setSceneValue(herovar::kJump, 0.0f);
        if (slope) sliding = 1.0f;
        if (standingFigure != nullptr && standingFigure->jumper) {
            if (slope) {
                launchFromJumper(position.y - highJumpHeight);
                return false;
            }
            launchFromJumper(position.y - b.creatureSize);
        } else {
            checkLandingDamage();
        }
        return true;
    }

    if (verticalSpeed >= 0.0f) return true;
    if (!catchFootCorner(+1)) catchFootCorner(-1);
    return true;
}

// A falling foot corner (side +1 right, -1 left) that sweeps across an edge
// lands the hero on it when there is ground under the body next to it.
bool HeroController::catchFootCorner(int side) {
    const BodyDimensions& b = scene->body;
    const float sd = static_cast<float>(side);
    const float half = b.heroHeight / 2.0f;
    const float cornerX = (b.heroWidth + 2.0f) / 2.0f;
    const Vec2 from(previous.x + sd * cornerX, previous.y + b.heroFootInset - b.heroCornerRise);
    const Vec2 to(position.x + sd * cornerX, position.y + half - b.heroCornerRise);
    CollisionHit edge;
    if (!workingSet_->queryAny(from, to, nullptr, &edge)) return false;

    float e = edge.angle;
    if (std::fabs(e) > kCornerSteepness) e = 0.0f;
    const Vec2 c = contactOf(edge);
    const float look = b.heroWidth + 4.0f;
    const float ce = std::cos(e);
    const float se = std::sin(e);
    // Back under the body along the caught surface.
    const Vec2 under(c.x - sd * look * ce, c.y + sd * look * se);
    const Vec2 top(under.x, under.y - kEdgeProbeReach);
    const Vec2 bottom(under.x, under.y + kEdgeProbeReach);
    bool floorFound = groundFloor(top, bottom);
    bool slopeFound = !floorFound && groundSlope(top, bottom);
    bool anyFound = false;
    if (!floorFound && !slopeFound) {
        const Vec2 bodySide(c.x - sd * (b.heroWidth / 2.0f) * ce, c.y + sd * (b.heroWidth / 2.0f) * se);
        anyFound = anyContact(bodySide, under, carried);
    }
    if (!floorFound && !slopeFound && !anyFound) return false;

    airborne = false;
    setSceneValue(herovar::kJump, 0.0f);
    if (side > 0) {
        position.y = c.y + 16.0f * se - half;
    } else {
        position.y = c.y - 15.0f * se - half;
        groundAngle = e;
    }
    if (slopeFound) sliding = 1.0f;
    checkLandingDamage();
    return true;
}

// Rising into something stops the rise at the nearest contact above.
void HeroController::stopAtCeiling() {
    if (!(verticalSpeed > 0.0f)) return;
    const float half = scene->body.heroHeight / 2.0f;
    const float inset = scene->body.heroHalfWidthInset;
    const Vec2 head(position.x, position.y - half);
    CollisionHit hit;
    Vec2 contact;
    if (workingSet_->queryAny(Vec2(previous.x, previous.y - half + 10.0f), head, nullptr, &hit)) {
        contact = contactOf(hit);
    } else if (workingSet_->queryAny(Vec2(position.x - inset, head.y), Vec2(position.x + inset, head.y), nullptr,
                                     nullptr)) {
        // Only the head line hit: the search starts from the hero's own head.
        contact = Vec2(rounded(head.x), rounded(head.y));
    } else {
        return;
    }
    const Vec2 sweepFrom(previous.x, previous.y - half);
    while (previous.y - contact.y > half) {
        CollisionHit nearer;
        if (!workingSet_->queryAny(sweepFrom, Vec2(contact.x, contact.y + 1.0f), nullptr, &nearer)) break;
        const Vec2 next = contactOf(nearer);
        // A contact no lower than the last one would repeat forever.
        if (next.y <= contact.y) break;
        contact = next;
    }
    position = Vec2(contact.x, contact.y + half);
    fallReference = position.y;
    verticalSpeed = 0.0f;
}

// The side probes at the given heights (fractions of the body height) find
// the wall contacts on one side; the body moves to the nearest one, standing
// `gap` units clear of it. True when any probe met a wall.
bool HeroController::pullOutOfWall(int side, const float (&heights)[4], float gap) {
    const BodyDimensions& b = scene->body;
    const float w2 = b.heroWidth / 2.0f;
    const float h = b.heroHeight;
    const float sa = std::sin(groundAngle);
    const float ca = std::cos(groundAngle);
    Vec2 candidate(rounded(position.x), position.y);
    bool hitAny = false;
    for (float f : heights) {
        CollisionHit hit;
        if (!probeHeroSide(side, f, &hit)) continue;
        hitAny = true;
        const Vec2 c = contactOf(hit);
        if (side > 0) {
            const float x = c.x + truncated(h * f * sa - w2 * ca);
            if (x < candidate.x) candidate = Vec2(x - gap, c.y + truncated(w2 * sa + h * f * ca - h / 2.0f));
        } else {
            const float x = c.x + truncated(h * f * sa + w2 * ca);
            if (x > candidate.x) candidate = Vec2(x + gap, c.y - truncated(h / 2.0f + w2 * sa - h * f * ca));
        }
    }
    if (hitAny) position = candidate;
    return hitAny;
}

// One side of the hero in the air: the side probes at four heights pull the
// body out of a wall, then the body edge is stepped clear one unit at a time.
Vec2 HeroController::clearSideInAir(int side, bool& blocked) {
    const BodyDimensions& b = scene->body;
    const float sd = static_cast<float>(side);
    const float h = b.heroHeight;
    static constexpr float kAirProbes[4] = {0.26f, 0.50f, 0.74f, 0.98f};
    blocked = pullOutOfWall(side, kAirProbes, 1.0f);
    for (;;) {
        const float edgeX = position.x + sd * b.heroHalfWidthInset;
        const float low = position.y + h / 2.0f - b.heroCornerRise;
        if (!anyContact(Vec2(edgeX, position.y - b.heroFootInset), Vec2(edgeX, low), carried) &&
            !anyContact(Vec2(position.x, position.y + b.heroFootInset), Vec2(edgeX, low), carried)) {
            break;
        }
        blocked = true;
        if (!stepped(position.x, -sd)) break;
    }
    return position;
}

void HeroController::wallsInAir() {
    const Vec2 start = position;
    bool rightBlocked = false;
    bool leftBlocked = false;
    Vec2 right = clearSideInAir(+1, rightBlocked);
    position = start;
    Vec2 left = clearSideInAir(-1, leftBlocked);
    if (std::fabs(right.x - start.x) > kAirWallLimit) right = Vec2(start.x, start.y - 1.0f);
    if (std::fabs(left.x - start.x) > kAirWallLimit) left = Vec2(start.x, start.y - 1.0f);
    position = (left.x - start.x >= start.x - right.x) ? left : right;
    if (rightBlocked && leftBlocked) {
        // Wedged between walls: the hero stands where it is (not a landing).
        position.x = (left.x + right.x) / 2.0f;
        airborne = false;
        setSceneValue(herovar::kJump, 0.0f);
        position.y -= 1.0f;
        verticalSpeed = 0.0f;
    }
}

// One side of the hero on the ground, only when the body moved toward it.
Vec2 HeroController::clearSideOnGround(int side, float dt, bool& blocked) {
    const BodyDimensions& b = scene->body;
    const float sd = static_cast<float>(side);
    const float w2 = b.heroWidth / 2.0f;
    const float h = b.heroHeight;
    const float a = groundAngle;
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    blocked = false;
    const bool towardSide = side > 0 ? position.x + w2 * ca > previous.x : position.x - w2 * ca < previous.x;
    if (!towardSide) return position;
    static constexpr float kGroundProbes[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    blocked = pullOutOfWall(side, kGroundProbes, 0.0f);
    // Clear the tilted body's edge, from just above the foot corner to the top corner.
    if (dt > 0.0f) {
        const float phi = b.heroShoulderAngle;
        const float reach = b.heroCornerReach;
        const float feet = h / 2.0f;
        for (;;) {
            Vec2 from;
            Vec2 to;
            if (side > 0) {
                from = Vec2(position.x + b.heroHalfWidthInset * ca - 2.0f, position.y + feet - b.heroCornerRise - 5.0f);
                to = Vec2(position.x + reach * std::cos(phi + a) - 2.0f, position.y + feet - reach * std::sin(phi + a));
            } else {
                from = Vec2(position.x - b.heroHalfWidthInset * ca + 2.0f, position.y + feet - b.heroCornerRise - 5.0f);
                to = Vec2(position.x - reach * std::cos(phi - a) + 2.0f,
                          position.y + feet - reach * std::sin(kPi - phi + a));
            }
            if (!anyContact(from, to, carried)) break;
            blocked = true;
            const bool movedX = stepped(position.x, -sd * kWallPushSpeed * dt * ca);
            const bool movedY = stepped(position.y, -sd * kWallPushSpeed * dt * sa);
            if (!movedX && !movedY) break;
        }
    }
    return position;
}

void HeroController::wallsOnGround(float dt) {
    const Vec2 start = position;
    const float limit = scene->body.heroWidth;
    bool rightBlocked = false;
    bool leftBlocked = false;
    Vec2 right = clearSideOnGround(+1, dt, rightBlocked);
    position = start;
    Vec2 left = clearSideOnGround(-1, dt, leftBlocked);
    if (std::fabs(right.x - start.x) > limit) right = Vec2(start.x, start.y - 1.0f);
    if (std::fabs(left.x - start.x) > limit) left = Vec2(start.x, start.y - 1.0f);
    position = (left.x - start.x >= start.x - right.x) ? left : right;
    if (rightBlocked && leftBlocked) {
        position.x = (left.x + right.x) / 2.0f;
        position.y -= 10.0f;
    }
    if (rightBlocked || leftBlocked) sliding = 0.0f;
}

// The drawn angle follows the ground at 1 rad/s, one frame behind.
void HeroController::smoothAngle(float dt) {
    const float a = groundAngle;
    if (shownAngle == a) smoothedAngle = a;
    shownAngle = smoothedAngle;
    if (std::fabs(a - smoothedAngle) <= dt) {
        smoothedAngle = a;
    } else {
        smoothedAngle += a > smoothedAngle ? dt : -dt;
    }
}

}  // namespace game
