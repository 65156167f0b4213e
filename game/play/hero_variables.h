// Names of the scene variables through which the hero controller and the hero
// figure's animation data talk (Windows-1250 bytes, as in the scene files).
#pragma once

namespace game::herovar {

// Written by the controller.
inline constexpr const char* kJump = "b_ugr\xE1s";             // a standing jump is asked for
inline constexpr const char* kRun = "b_fut\xE1s";              // Shift held and not sliding
inline constexpr const char* kMoving = "b_mozog";              // Left or Right moved the hero
inline constexpr const char* kSliding = "b_cs\xFAsz\xE1s";      // sliding down a slope
inline constexpr const char* kCarrying = "b_cipel\xE9s";        // a creature is held
inline constexpr const char* kSwitching = "Kapcsol\xE1s";      // the switching signal
inline constexpr const char* kSawing = "b_f\xFBr\xE9szel\xE9s";  // sawing is allowed
inline constexpr const char* kBored = "b_unatkoz\xE1s";        // the idle signal
inline constexpr const char* kDying = "b_hal\xE1l";            // the death sequence runs
inline constexpr const char* kTurnLock = "b_forgtilt";         // Left and Right neither turn nor move

// Raised by the animation data, reset by the controller when it acts.
inline constexpr const char* kTakeOff = "b_ugorhat";           // the jump animation leaves the ground
inline constexpr const char* kJumpEnd = "b_ugr\xE1sv\xE9ge";     // the jump animation has finished
inline constexpr const char* kGrasp = "b_cipelhet";            // the hands have grasped the creature
inline constexpr const char* kRelease = "b_elenged";           // the hands open
inline constexpr const char* kSawBite = "b_f\xFBr\xE9szelhet";   // the saw bites
inline constexpr const char* kHurt = "b_sebez";                // the hero is hurt
inline constexpr const char* kKill = "hal\xE1l";               // an odd whole value kills

// The signals above, in this order; bit i of HeroController::raisedSignals stands for entry i.
inline constexpr const char* kRaisedSignals[] = {kTakeOff, kJumpEnd, kGrasp, kRelease, kSawBite, kHurt, kKill};

// Only read.
inline constexpr const char* kStride = "b_sebess\xE9g";         // walking stride in units per frame
inline constexpr const char* kKeyLock = "b_tilt";              // the walking and jumping keys are ignored
inline constexpr const char* kRunJump = "b_futhat";            // Up starts a running jump at once

}  // namespace game::herovar
