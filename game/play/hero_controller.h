// The hero controller: a hand-built kinematic model of the hero, a W x H box
// whose centre moves by explicit rules for walking, jumping, falling and
// sliding, and whose contact with the level is settled afterwards by collision
// probes and one-unit steps (hero_contact.cpp). It also carries, saws and
// lets go of creatures (hero_carry.cpp), takes damage, dies and respawns
// (hero_damage.cpp), and runs the creatures (creature_controller.h). It does
// not choose animations: it writes what the hero is doing into scene
// variables and acts on the signals that the hero figure's animation data
// raises (hero_variables.h).
//
// One controller per level; the level session creates it and calls setUp.
// Each frame of level play, after the scene's frame: frame() with the frame
// time, which runs updateCorners (of the scene), updateCreatures and updateHero.
#pragma once

#include <cstdint>
#include <memory>

#include "game/play/collision.h"
#include "game/scene/vec2.h"

class Keyboard;

namespace game {

class Scene;
class Figure;
struct Creature;

class HeroController {
public:
    HeroController();
    virtual ~HeroController();
    HeroController(const HeroController&) = delete;
    HeroController& operator=(const HeroController&) = delete;

    // Takes the hero from the figure's "x" and "y", stores the body sizes in
    // the scene, unsettles every creature and creates the variables the
    // controller reads that the level data may lack. All three must outlive
    // the controller.
    void setUp(Scene& scene, const Keyboard& keyboard, Figure& heroFigure);

    // One frame of the controllers (dt in seconds): the creatures' corners, the
    // creatures, then the hero.
    void frame(float dt);
    // One frame of the creatures (dt in seconds); runs before updateHero,
    // after the creatures' corners have been refreshed (updateCorners).
    void updateCreatures(float dt);
    // One frame of the hero (dt in seconds).
    void updateHero(float dt);

    // The collision working set around the hero (built by the first frame).
    const CollisionWorkingSet& workingSet() const { return *workingSet_; }
    // Rebuilds all of the working set around the hero at once and restarts its schedule.
    void rebuildWorkingSetNow();

    // --- The hero's state ---
    Scene* scene = nullptr;                // the level scene
    const Keyboard* keyboard = nullptr;    // read with isDown and anyDown
    Figure* heroFigure = nullptr;          // the hero figure inside the level scene
    Vec2 position;                         // centre of the hero; the feet are at y + H/2
    Vec2 frameStart;                       // position at the start of the frame, before platform carry
    Vec2 previous;                         // position at the end of the previous frame; start of every sweep
    float gravity = 1000.0f;               // units/s^2
    float verticalSpeed = 0.0f;            // upward speed; positive while rising
    bool airborne = false;                 // in the air
    float groundAngle = 0.0f;              // surface angle under the feet, 0 in the air
    float previousGroundAngle = 0.0f;      // groundAngle of the previous frame
    float shownAngle = 0.0f;               // the drawn rotation, one frame behind smoothedAngle
    float smoothedAngle = 0.0f;            // follows groundAngle at 1 rad/s
    float sliding = 0.0f;                  // 1.0 while sliding down a slope, else 0
    Figure* standingFigure = nullptr;      // the figure whose box the hero stands on; carries the hero
    Creature* standingCreature = nullptr;  // the creature the hero stands on
    Creature* carried = nullptr;           // the creature held
    bool facingLeft = false;               // facing left
    float walkFactor = 0.3f;               // 0.7 while a walking key was held, else 0.3
    bool upLatch = false;                  // Up has been used and not yet released
    bool jumpEnded = true;                 // the last jump animation has finished
    float fallReference = 0.0f;            // height from which landing damage is measured
    float jumpSpeed = 0.0f;                // take-off speed of a jump
    float jumpHeight = 0.0f;               // height a jump reaches
    float highJumpHeight = 0.0f;           // height a jumper launch reaches
    bool freeFlight = false;               // free-movement mode
    float rebuildTimer = 10.0f;            // working-set schedule; large so that the first frame builds everything
    bool rebuildStep1 = false;             // near creatures rebuilt in this cycle
    bool rebuildStep2 = false;             // first half of the segments rebuilt in this cycle
    bool rebuildStep3 = false;             // near figures rebuilt in this cycle
    float sine = 0.0f;                     // sin(cachedAngle)
    float cosine = 1.0f;                   // cos(cachedAngle)
    float cachedAngle = 0.0f;              // angle of the sine/cosine cache
    bool moving = false;                   // Left or Right moved the hero in this frame's key step
    bool turned = false;                   // the hero turned in this frame's key step
    float idleTime = 0.0f;                 // seconds without any key
    int32_t pickReach = 50;                // how far in front a creature can be picked up
    bool putDownPending = false;           // a put-down waits for the hands to open
    bool pickPhase = false;                // the pick-up animation is playing
    bool movePhase = false;                // the creature moves to the carry point
    bool sawAllowed = false;               // the hero may saw this frame
    bool pickLatch = false;                // Alt or Down acted on and not yet released
    float moveTimer = 0.0f;                // seconds since movePhase started
    Vec2 restPoint;                        // where the carried creature lay when picked up
    float restAngle = 0.0f;                // its drawn angle then
    Vec2 carryPoint;                       // where it is held, fixed at pick-up time
    bool spaceLatch = false;               // Space pressed while a switching animation held "b_tilt"
    bool dying = false;                    // a death sequence is running
    float deathTimer = 0.0f;               // seconds since the sequence started; 0 without one
    bool justRespawned = false;            // the frame after a respawn consumes "halál" without effect
    bool backspaceLatch = false;           // Backspace acted on and not yet released
    uint32_t raisedSignals = 0;            // bit i: herovar::kRaisedSignals[i] was non-zero when this frame began

private:
    // Frame steps, in the order updateHero runs them.
    void runRebuildSchedule(float dt);
    void refreshAngleCache(float angle);
    bool serveDeathAndDamage(float dt);
    void carryWithPlatform();
    bool runCarryPhases(float dt);
    void serveJumpSignals();
    void releaseCarriedOnSignal();
    void serveSaw();
    void move(float dt);
    bool readWalkingAndJumpingKeys();
    void returnToCheckpointOnKey();
    bool pickUpOrPutDown();
    void freeMovement();
    // Contact with the level (hero_contact.cpp); false when it ends the frame.
    bool contactWithLevel(float dt);
    void holdCarried();
    void publishFrameOutputs(float dt);

    // Contact helpers (hero_contact.cpp).
    void keepFeetOnGround();
    void checkEdges();
    void startFall();
    void launchFromJumper(float reference);
    bool landFromAir();
    bool catchFootCorner(int side);
    void stopAtCeiling();
    void wallsInAir();
    void wallsOnGround(float dt);
    void smoothAngle(float dt);
    Vec2 clearSideInAir(int side, bool& blocked);
    Vec2 clearSideOnGround(int side, float dt, bool& blocked);
    bool pullOutOfWall(int side, const float (&heights)[4], float gap);

    // Queries of the working set that keep the hero's ground: a hit writes
    // groundAngle, standingFigure and standingCreature.
    bool groundFloor(const Vec2& p1, const Vec2& p2, CollisionHit* hit = nullptr);
    bool groundSlope(const Vec2& p1, const Vec2& p2, CollisionHit* hit = nullptr);
    // Either of them: `query` excluding the carried creature, then standOn on a hit.
    using WorkingSetQuery = bool (CollisionWorkingSet::*)(const Vec2&, const Vec2&, const Creature*,
                                                          CollisionHit*) const;
    bool groundBy(WorkingSetQuery query, const Vec2& p1, const Vec2& p2, CollisionHit* hit);
    // Keeps the ground a query met: its angle and the figure or creature it belongs to.
    void standOn(const CollisionHit& ground);
    bool anyContact(const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit = nullptr) const;
    // The hero's side probe (`side` +1 right, -1 left; whole scene, walls only,
    // excluding the carried creature).
    bool probeHeroSide(int side, float fraction, CollisionHit* hit) const;

    // Letting a carried creature go when the hero starts falling, slides onto
    // a slope, meets a jumper or jumps: it falls from where it is, and the
    // hero goes back to its previous position.
    void letGoAsInFall();
    // The landing check of every landing: damage after a long fall.
    void checkLandingDamage();

    // Damage and death (hero_damage.cpp).
    // Takes d units, first from the reserve; true when the reserve absorbed all of it.
    bool takeDamage(int32_t units);
    void startDeath();
    void respawn();
    // The hero and the creatures of the current part back at the part's checkpoint.
    void returnToCheckpoint();
    // The carried creature is dropped where it is (no change of the hero's position).
    void dropCarried(bool unsettle);

    // Carrying and sawing (hero_carry.cpp).
    // Where a creature is held for the hero's position, facing and shownAngle.
    Vec2 carryPosition() const;
    // Puts the carried creature at `at`, turned by `angle`, with fresh corners.
    void placeCarried(const Vec2& at, float angle);
    // The creature in front within reach (pick-up or saw), or none.
    Creature* creatureInFront(bool sawable) const;

    float sinOf(float angle) const;
    float cosOf(float angle) const;
    float sceneValue(const char* name) const;
    void setSceneValue(const char* name, float value);
    bool keyDown(int32_t code) const;

    std::unique_ptr<CollisionWorkingSet> workingSet_;  // the hero's neighbourhood
};

}  // namespace game
