// Sizes of the two kinds of moving bodies of a level, the hero and the
// creatures, with the values derived from them that the collision probes and
// the controllers use, and the fall and carry distances the hero set-up
// stores next to them. A scene holds one set; the hero set-up fills it.
#pragma once

#include <cmath>

namespace game {

struct BodyDimensions {
    float heroWidth = 0.0f;            // W: the hero's box width
    float heroHeight = 0.0f;           // H: the hero's box height; (x, y) is its centre
    float heroFootInset = 0.0f;        // H/2 - 1: from the centre to just above the feet
    float heroHalfWidthInset = 0.0f;   // W/2 - 1: from the centre to just inside a side
    float heroShoulderAngle = 0.0f;    // atan(2H/W): foot centre to a top corner
    float heroCornerReach = 0.0f;      // sqrt(W^2/4 + H^2): length of that line
    float heroCornerRise = 0.0f;       // (W/2) sin 0.593412: how far above the feet the corner probes run
    float groundProbeLength = 0.0f;    // 60: reach of the ground probe above the feet
    float creatureSize = 0.0f;         // S: creatures are S x S squares centred on (x, y)
    float creatureHalfSize = 0.0f;     // S/2
    float creatureCornerAngle = 0.0f;  // atan 2: bottom centre to a top corner
    float creatureCornerReach = 0.0f;  // S sqrt(1.25): length of that line
    float creatureCornerRise = 0.0f;   // (S/2) sin 0.593412
    float landingKillHeight = 0.0f;    // 8S: a longer fall costs a whole heart
    float landingHurtHeight = 0.0f;    // 7S: a longer fall costs half a heart
    float creatureBreakHeight = 0.0f;  // 2S: a fragile creature falling further breaks
    float carryDistance = 0.0f;        // 40: a carried creature's distance in front of the hero
    float jumperLaunchSpeed = 0.0f;    // upward speed a jumper figure gives the hero

    // The sizes of the hero (w x h) and the creatures (s), with everything
    // derived from them; the launch speed is left to the caller.
    static BodyDimensions of(float w, float h, float s) {
        BodyDimensions d;
        d.heroWidth = w;
        d.heroHeight = h;
        d.heroFootInset = h / 2.0f - 1.0f;
        d.heroHalfWidthInset = w / 2.0f - 1.0f;
        d.heroShoulderAngle = std::atan(2.0f * h / w);
        d.heroCornerReach = std::sqrt(w * w / 4.0f + h * h);
        d.heroCornerRise = (w / 2.0f) * std::sin(0.593412f);
        d.groundProbeLength = 60.0f;
        d.creatureSize = s;
        d.creatureHalfSize = s / 2.0f;
        d.creatureCornerAngle = std::atan(2.0f);
        d.creatureCornerReach = s * std::sqrt(1.25f);
        d.creatureCornerRise = (s / 2.0f) * std::sin(0.593412f);
        d.landingKillHeight = 8.0f * s;
        d.landingHurtHeight = 7.0f * s;
        d.creatureBreakHeight = 2.0f * s;
        d.carryDistance = 40.0f;
        return d;
    }
};

}  // namespace game
