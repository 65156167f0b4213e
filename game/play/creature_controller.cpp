// Creature physics, in the order each creature runs it: a resting creature
// whose supporters stand still costs only the resting test and its ride;
// every other one slides, keeps its bottom on the ground or falls, catches
// edges with its bottom corners and is stepped off walls one unit at a time.
// A vertical speed of exactly 0 means "at rest"; kUnsettledSpeed marks a
// creature that must settle again.
//
// The wall and lift loops step at most S times per side: written without a
// limit they never end when the old edge point lies on a wall.
#include "game/play/creature_controller.h"

#include <cmath>

#include "game/play/collision.h"
#include "game/scene/creature.h"
#include "game/scene/figure.h"
#include "game/scene/scene.h"

namespace game {

namespace {

constexpr float kSlideSpeed = 500.0f;          // downhill speed, units/s
constexpr float kGravity = 1000.0f;            // units/s^2
constexpr float kAngleSpeed = 2.0f;            // drawn angle follows the ground at 2 rad/s
constexpr float kSteepness = 0.321751f;        // atan(1/3)
constexpr float kDeepGuard = 8000.0f;          // below this y a creature gains no more speed
constexpr float kCornerProbeReach = 3.0f;      // corner checks on the ground: 3 above to 3 below
constexpr float kCatchProbeReach = 4.0f;       // corner catches in the air: 4 above to 4 below

float truncated(float v) { return static_cast<float>(truncateToInt(v)); }
Vec2 contactOf(const CollisionHit& hit) { return Vec2(static_cast<float>(hit.x), static_cast<float>(hit.y)); }

// What the ground probes found in this frame; stored at the end.
struct Found {
    float angle = 0.0f;
    bool sliding = false;
    Figure* ridden = nullptr;
    Creature* supporterA = nullptr;
    Creature* supporterB = nullptr;

    void take(const CollisionHit& hit) {
        angle = hit.angle;
        ridden = hit.figure;
        supporterA = hit.creature;
    }
};

class CreatureStep {
public:
    CreatureStep(Scene& scene, Creature& c, float dt)
        : scene_(scene), c_(c), dt_(dt), t_(scene.body.creatureHalfSize), s_(scene.body.creatureSize) {}

    void run();

private:
    void slide();
    void keepOnGround();
    void fall();
    bool landBySweep(float newY);
    bool catchCorner(int side, const Vec2& start);
    void clearWalls(const Vec2& start);
    bool sideBlocked(int side, const Vec2& start) const;
    void approachAngle();

    bool floorAt(const Vec2& p1, const Vec2& p2, CollisionHit* hit) const {
        return querySceneFloor(scene_, p1, p2, &c_, hit);
    }
    bool slopeAt(const Vec2& p1, const Vec2& p2, CollisionHit* hit) const {
        return querySceneSlope(scene_, p1, p2, &c_, hit);
    }
    // Where the centre goes when the side (+1 right, -1 left) touches a contact at height fraction f.
    Vec2 touching(int side, const Vec2& contact, float f) const;

    Scene& scene_;
    Creature& c_;
    float dt_;
    float t_;   // half size
    float s_;   // size
    Found found_;
};

void CreatureStep::run() {
    const Vec2 start(c_.x, c_.y);
    const float startAngle = c_.drawnAngle;
    const float startGround = c_.groundAngle;

    if (c_.y > kDeepGuard) c_.velocity = Vec2(0.0f, 0.0f);
    if (c_.sliding) slide();
    if (c_.velocity.y == 0.0f) {
        keepOnGround();
    } else {
        fall();
    }
    approachAngle();

    c_.groundAngle = found_.angle;
    c_.sliding = found_.sliding;
    c_.riddenFigure = found_.ridden;
    c_.supporterA = found_.supporterA;
    c_.supporterB = found_.supporterB;
    c_.moved = c_.velocity.y != 0.0f || c_.riddenFigure != nullptr || c_.x != start.x || c_.y != start.y ||
               c_.drawnAngle != startAngle || c_.groundAngle != startGround;
}

Vec2 CreatureStep::touching(int side, const Vec2& contact, float f) const {
    const float a = c_.groundAngle;
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    if (side > 0) {
        return Vec2(contact.x + truncated(s_ * f * sa - t_ * ca), contact.y + truncated(t_ * sa + s_ * f * ca - t_));
    }
    return Vec2(contact.x + truncated(s_ * f * sa + t_ * ca), contact.y - truncated(t_ + t_ * sa - s_ * f * ca));
}

// Downhill along the slope; the downhill side's probes stop it at a wall.
void CreatureStep::slide() {
    const float a = c_.groundAngle;
    const float along = kSlideSpeed * dt_;
    Vec2 next = a >= 0.0f ? Vec2(c_.x - along * std::cos(a), c_.y + along * std::sin(a))
                          : Vec2(c_.x + along * std::cos(a), c_.y - along * std::sin(a));
    next = Vec2(truncated(next.x), truncated(next.y));
    const int side = a >= 0.0f ? -1 : 1;
    CollisionHit hit;
    auto probe = [&](float f) { return probeCreatureSide(scene_, c_, side, f, next.x, next.y, &hit); };
    if (probe(0.5f)) next = touching(side, contactOf(hit), 0.5f);
    if (probe(1.0f)) {
        const Vec2 back = touching(side, contactOf(hit), 1.0f);
        // Only when that pushes the creature further back up the slope.
        if (side < 0 ? back.x > next.x : back.x < next.x) next = back;
    }
    c_.x = next.x;
    c_.y = next.y;
}

void CreatureStep::keepOnGround() {
    auto bottom = [&] { return Vec2(c_.x, c_.y + t_); };
    auto centre = [&] { return Vec2(c_.x, c_.y); };
    CollisionHit hit;
    // Lifts the creature one unit at a time out of the floor (or slope) its
    // bottom stands in, and stops it; false when it stands in none.
    auto liftOut = [&](bool slope) {
        auto inGround = [&] { return slope ? slopeAt(bottom(), centre(), &hit) : floorAt(bottom(), centre(), &hit); };
        if (!inGround()) return false;
        do {
            found_.take(hit);
            c_.y -= 1.0f;
        } while (inGround());
        c_.velocity = Vec2(0.0f, 0.0f);
        return true;
    };
    if (liftOut(false)) return;
    if (liftOut(true)) {
        found_.sliding = true;
        return;
    }

    // Settle: one unit down, then four tries one unit apart.
    c_.y += 1.0f;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (floorAt(bottom(), centre(), &hit)) {
            found_.take(hit);
        } else if (slopeAt(bottom(), centre(), &hit)) {
            found_.take(hit);
            found_.sliding = true;
        } else {
            c_.y += 1.0f;
            continue;
        }
        c_.velocity = Vec2(0.0f, 0.0f);
        c_.y -= 1.0f;
        return;
    }
    c_.y -= 5.0f;

    // Both bottom corners along the surface: the front (right) one's owner
    // becomes supporterA, the back (left) one's supporterB.
    const float a = c_.groundAngle;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const Vec2 corners[2] = {Vec2(c_.x + t_ * ca, c_.y + t_ - t_ * sa), Vec2(c_.x - t_ * ca, c_.y + t_ + t_ * sa)};
    bool both = true;
    for (int i = 0; i < 2 && both; ++i) {
        const Vec2 top(corners[i].x, corners[i].y - kCornerProbeReach);
        const Vec2 low(corners[i].x, corners[i].y + kCornerProbeReach);
        if (floorAt(top, low, &hit) || slopeAt(top, low, &hit)) {
            found_.angle = hit.angle;
            if (hit.figure != nullptr) found_.ridden = hit.figure;
            (i == 0 ? found_.supporterA : found_.supporterB) = hit.creature;
        } else {
            both = false;
        }
    }
    c_.velocity.y = kUnsettledSpeed;
    if (!both) {
        found_ = Found{};
        c_.referenceHeight = c_.y;
    }
}

void CreatureStep::fall() {
    const Vec2 start(c_.x, c_.y);
    const float vy = c_.velocity.y;
    const float newY = truncated(c_.y - vy * dt_ + kGravity * dt_ * dt_ / 2.0f);
    c_.velocity.y = vy - kGravity * dt_;
    c_.x = truncated(c_.x);

    if (landBySweep(newY)) return;
    c_.y = newY;
    if (c_.velocity.y < 0.0f) {
        if (!catchCorner(+1, start)) catchCorner(-1, start);
    }
    if (c_.velocity.y != 0.0f) clearWalls(start);
}

// The fall is swept from the centre to bottom points half a size apart; the
// first floor or slope ends it at the nearest crossing.
bool CreatureStep::landBySweep(float newY) {
    const Vec2 centre(c_.x, c_.y);
    float v = std::fmin(truncated(c_.y) + t_, newY);
    for (;;) {
        const Vec2 end(c_.x, v + t_);
        for (const bool slope : {false, true}) {
            CollisionHit hit;
            if (!(slope ? slopeAt(centre, end, &hit) : floorAt(centre, end, &hit))) continue;
            for (;;) {
                if (!(static_cast<float>(hit.y) - c_.y > t_)) break;
                CollisionHit nearer;
                const Vec2 shorter(static_cast<float>(hit.x), static_cast<float>(hit.y) - 1.0f);
                if (!(slope ? slopeAt(centre, shorter, &nearer) : floorAt(centre, shorter, &nearer))) break;
                if (nearer.y >= hit.y) break;
                hit = nearer;
            }
            found_.take(hit);
            found_.sliding = slope;
            c_.x = static_cast<float>(hit.x);
            c_.y = static_cast<float>(hit.y) - t_;
            c_.velocity.y = 0.0f;
            breakOnLanding(scene_, c_);
            return true;
        }
        if (v >= newY) return false;
        v = std::fmin(v + t_ / 2.0f, newY);
    }
}

// The bottom corner (right first) may catch an edge as the hero's feet do.
bool CreatureStep::catchCorner(int side, const Vec2& start) {
    const float sd = static_cast<float>(side);
    const float rise = scene_.body.creatureCornerRise;
    const Vec2 from(start.x + sd * t_, start.y + t_ - 1.0f - rise);
    const Vec2 to(c_.x + sd * t_, c_.y + t_ - rise);
    CollisionHit edge;
    if (!querySceneAny(scene_, from, to, &c_, &edge)) return false;
    float e = edge.angle;
    if (std::fabs(e) > kSteepness) e = 0.0f;
    const Vec2 c = contactOf(edge);
    const float ce = std::cos(e);
    const float se = std::sin(e);
    const Vec2 under(c.x - sd * s_ * ce, c.y + sd * s_ * se);
    const Vec2 top(under.x, under.y - kCatchProbeReach);
    const Vec2 low(under.x, under.y + kCatchProbeReach);
    CollisionHit ground;
    bool probed = floorAt(top, low, &ground) || slopeAt(top, low, &ground);
    if (!probed) {
        const Vec2 bodySide(c.x - sd * t_ * ce, c.y + sd * t_ * se);
        if (!querySceneAny(scene_, bodySide, under, &c_, nullptr)) return false;
    }
    c_.velocity.y = 0.0f;
    c_.y = side > 0 ? c.y + t_ * se - t_ : c.y - t_ * se - t_;
    found_.angle = probed ? (e + ground.angle) / 2.0f : e;
    found_.ridden = probed ? ground.figure : nullptr;
    found_.supporterA = probed ? ground.creature : nullptr;
    found_.sliding = std::fabs(found_.angle) > kSteepness;
    breakOnLanding(scene_, c_);
    return true;
}

// Right edge sweep from the old to the new position and the bottom-right
// corner; the left side in mirror image.
bool CreatureStep::sideBlocked(int side, const Vec2& start) const {
    const float sd = static_cast<float>(side);
    const float rise = scene_.body.creatureCornerRise;
    if (querySceneWall(scene_, Vec2(start.x + sd * t_, start.y), Vec2(c_.x + sd * t_, c_.y), &c_, nullptr)) {
        return true;
    }
    return querySceneAny(scene_, Vec2(c_.x + sd * t_, c_.y + t_ - rise), Vec2(c_.x + sd * t_, c_.y + t_ - 1.0f), &c_,
                         nullptr);
}

void CreatureStep::clearWalls(const Vec2& start) {
    const int limit = static_cast<int>(s_);
    bool blocked[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const int side = i == 0 ? 1 : -1;
        for (int step = 0; step < limit && sideBlocked(side, start); ++step) {
            c_.x -= static_cast<float>(side);
            blocked[i] = true;
        }
    }
    if (!(blocked[0] && blocked[1])) return;
    // Wedged: it stops falling where it was, and is lifted while both sides stay blocked.
    c_.velocity.y = 0.0f;
    c_.x = start.x;
    breakOnLanding(scene_, c_);
    for (int step = 0; step < limit && sideBlocked(1, start) && sideBlocked(-1, start); ++step) c_.y -= 1.0f;
}

void CreatureStep::approachAngle() {
    const float target = found_.angle;
    const float step = kAngleSpeed * dt_;
    if (std::fabs(target - c_.drawnAngle) <= step) {
        c_.drawnAngle = target;
    } else {
        c_.drawnAngle += target > c_.drawnAngle ? step : -step;
    }
}

// A resting creature skips its physics while everything under it stands still.
bool resting(const Creature& c) {
    if (c.sliding || c.velocity.y != 0.0f || c.drawnAngle != c.groundAngle) return false;
    for (const Creature* s : {c.supporterA, c.supporterB}) {
        if (s != nullptr && (!s->solid || s->moved || s->movedBefore)) return false;
    }
    return true;
}

}  // namespace

void updateCorners(Scene& scene) {
    for (const auto& entry : scene.creatures) {
        if (entry->moved) updateCreatureCorners(scene, *entry);
    }
}

void updateCreatureCorners(const Scene& scene, Creature& c) {
    const BodyDimensions& b = scene.body;
    const float half = b.creatureHalfSize;
    const float reach = b.creatureCornerReach;
    const float corner = b.creatureCornerAngle;
    const float pi = 3.14159265358979f;
    const float t = c.drawnAngle;
    c.corners[0] = Vec2(c.x + half * std::cos(t), c.y + half - half * std::sin(t));
    c.corners[1] = Vec2(c.x + reach * std::cos(t + corner), c.y + half - reach * std::sin(t + corner));
    c.corners[2] = Vec2(c.x + reach * std::cos(t + pi - corner), c.y + half - reach * std::sin(t + pi - corner));
    c.corners[3] = Vec2(c.x - half * std::cos(t), c.y + half + half * std::sin(t));
}

void updateCreatures(Scene& scene, const Creature* carried, float dt) {
    for (const auto& entry : scene.creatures) {
        Creature& c = *entry;
        c.movedBefore = c.moved;
        const bool skip = &c == carried || !c.solid || resting(c);
        if (!skip) {
            CreatureStep(scene, c, dt).run();
            continue;
        }
        if (c.riddenFigure != nullptr) {
            const Figure& f = *c.riddenFigure;
            c.x += f.value("x") - f.previousPosition.x;
            c.y += f.value("y") - f.previousPosition.y;
            c.moved = true;
        } else {
            c.moved = false;
        }
    }
}

bool breakOnLanding(const Scene& scene, Creature& creature) {
    if (!creature.fragile) return false;
    if (creature.y - creature.referenceHeight <= scene.body.creatureBreakHeight) {
        creature.referenceHeight = creature.y;
        return false;
    }
    startBreaking(creature);
    return true;
}

void startBreaking(Creature& creature) {
    creature.breaking = true;
    creature.breakFrame = 0.0f;
}

void resetCreatureForRespawn(Creature& creature, const Vec2& start) {
    creature.sliding = false;
    creature.referenceHeight = start.y;
    creature.x = start.x;
    creature.y = start.y;
    creature.velocity.y = 0.1f;
    creature.groundAngle = 0.0f;
    creature.drawnAngle = 0.0f;
    creature.breaking = false;
    creature.breakFrame = 0.0f;
    creature.fade = 0.0f;
    creature.fadeRate = 0.0f;
    creature.solid = true;
    creature.riddenFigure = nullptr;
    creature.supporterA = nullptr;
    creature.supporterB = nullptr;
    creature.moved = true;
    creature.counted = true;
}

}  // namespace game
