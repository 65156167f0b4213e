#include "tools/artgen/hero.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "tools/artgen/canvas.h"

namespace artgen {

namespace {

constexpr double kPi = 3.141592653589793;
// Where drawAnt puts the thorax so that its feet (32 units below) touch the
// bottom edge; the body is shifted right so head and abdomen balance about
// the centre line.
constexpr double kAntX = 102, kAntY = 62.5, kGround = kAntY + 32;
constexpr double kNoSaw = NAN;
// The ant is drawn a little smaller than in the pictures so its antennae stay
// inside the quad while it jumps.
constexpr double kAntScale = 0.88;
// The controller holds a load 40 units in front of the hero's centre, so the
// body steps back by this much to make room for it.
constexpr double kLoadShift = -24;

HeroFrame frame(const std::string& name) {
    HeroFrame f;
    f.name = name;
    f.look.bag = true;
    f.sawShift = kNoSaw;
    return f;
}

void saw(cairo_t* cr, double shift) {
    const double x = 34 + shift;
    // Blade with teeth along its lower edge.
    cairo_move_to(cr, x + 8, 2);
    cairo_line_to(cr, x + 44, 8);
    cairo_line_to(cr, x + 44, 16);
    for (int i = 0; i < 6; ++i) {
        const double tx = x + 44 - i * 6;
        cairo_line_to(cr, tx - 3, 20);
        cairo_line_to(cr, tx - 6, 16 + i * 0.1);
    }
    cairo_line_to(cr, x + 8, 18);
    cairo_close_path(cr);
    fillInk(cr, pal::steel, 2);
    roundedRect(cr, x - 2, 0, 12, 20, 4);  // handle
    fillInk(cr, pal::woodLight, 2);
}

void zMark(cairo_t* cr, double x, double y, double s) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + s, y);
    cairo_line_to(cr, x, y + s);
    cairo_line_to(cr, x + s, y + s);
    setColour(cr, pal::ink);
    cairo_set_line_width(cr, 5);
    cairo_stroke_preserve(cr);
    setColour(cr, pal::white);
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
}

}  // namespace

std::vector<HeroFrame> heroFrames() {
    std::vector<HeroFrame> out;
    // Idle: breathing.
    const double breath[4] = {1.0, 0.985, 0.972, 0.985};
    for (int i = 0; i < 4; ++i) {
        HeroFrame f = frame("idle" + std::to_string(i));
        f.squash = breath[i];
        out.push_back(f);
    }
    // Walk: eight steps of the leg cycle with a small bob.
    for (int i = 0; i < 8; ++i) {
        HeroFrame f = frame("walk" + std::to_string(i));
        f.look.legPhase = 0.01 + i * 2 * kPi / 8;
        f.lift = 1.5 * std::fabs(std::sin(i * 2 * kPi / 8));
        out.push_back(f);
    }
    // Run: leaning into it, longer bounce.
    for (int i = 0; i < 6; ++i) {
        HeroFrame f = frame("run" + std::to_string(i));
        f.look.legPhase = 0.01 + i * 2 * kPi / 6;
        f.look.legSpread = 4 * std::sin(i * 2 * kPi / 6);
        f.lean = 0.14;
        f.lift = 4 * std::fabs(std::sin(i * 2 * kPi / 6));
        f.look.headTilt = -0.08;
        out.push_back(f);
    }
    // Standing jump: crouch, take-off, airborne, landing.
    const double crouch[2] = {0.92, 0.84};
    for (int i = 0; i < 2; ++i) {
        HeroFrame f = frame("crouch" + std::to_string(i));
        f.squash = crouch[i];
        f.lean = 0.04 * (i + 1);
        out.push_back(f);
    }
    {
        HeroFrame f = frame("takeoff");
        f.squash = 1.06;
        f.lift = 2;
        f.look.armUp = true;
        out.push_back(f);
    }
    for (int i = 0; i < 2; ++i) {
        HeroFrame f = frame("air" + std::to_string(i));
        f.look.legTuck = i == 0 ? 1.0 : 0.8;
        f.look.armUp = true;
        f.lift = 5;
        f.look.mood = 4;
        out.push_back(f);
    }
    const double land[2] = {0.86, 0.95};
    for (int i = 0; i < 2; ++i) {
        HeroFrame f = frame("land" + std::to_string(i));
        f.squash = land[i];
        out.push_back(f);
    }
    // Pick-up: bend down, close the hands, lift. The body steps back to make
    // room for the load while it bends, and stays back while it lifts, carries
    // and puts down.
    const double bend[4] = {0.12, 0.25, 0.36, 0.42};
    for (int i = 0; i < 4; ++i) {
        HeroFrame f = frame("bend" + std::to_string(i));
        f.lean = bend[i];
        f.shift = kLoadShift * (i + 1) / 4;
        f.look.armForward = i >= 2;
        out.push_back(f);
    }
    for (int i = 0; i < 2; ++i) {
        HeroFrame f = frame("lift" + std::to_string(i));
        f.shift = kLoadShift;
        f.lean = i == 0 ? 0.22 : 0.05;
        f.look.armUp = true;
        out.push_back(f);
    }
    // Carrying: arms up holding the load, leaning back a little.
    auto carrying = [](const std::string& name) {
        HeroFrame f = frame(name);
        f.shift = kLoadShift;
        f.look.armUp = true;
        f.lean = -0.04;
        return f;
    };
    for (int i = 0; i < 2; ++i) {
        HeroFrame f = carrying("carry" + std::to_string(i));
        f.squash = i == 0 ? 1.0 : 0.98;
        out.push_back(f);
    }
    for (int i = 0; i < 6; ++i) {
        HeroFrame f = carrying("carrywalk" + std::to_string(i));
        f.look.legPhase = 0.01 + i * 2 * kPi / 6;
        f.lift = 1.2 * std::fabs(std::sin(i * 2 * kPi / 6));
        out.push_back(f);
    }
    // Put-down: lower the load, open the hands, stand up.
    const double lower[3] = {0.12, 0.26, 0.38};
    for (int i = 0; i < 3; ++i) {
        HeroFrame f = frame("lower" + std::to_string(i));
        f.shift = kLoadShift;
        f.lean = lower[i];
        f.look.armUp = i < 2;
        f.look.armForward = i == 2;
        out.push_back(f);
    }
    for (int i = 0; i < 2; ++i) {
        HeroFrame f = frame("release" + std::to_string(i));
        f.shift = i == 0 ? -20 : -10;
        f.lean = i == 0 ? 0.3 : 0.1;
        out.push_back(f);
    }
    // Saw: push (the bite comes at the end of the push) and pull.
    const double sawing[4] = {-4, 6, 2, -7};
    for (int i = 0; i < 4; ++i) {
        HeroFrame f = frame("saw" + std::to_string(i));
        f.look.armForward = true;
        f.sawShift = sawing[i];
        f.lean = 0.06 + 0.02 * (sawing[i] > 0);
        f.look.mood = 4;
        out.push_back(f);
    }
    // Switch: reach up, grab, pull down and back.
    for (int i = 0; i < 4; ++i) {
        HeroFrame f = frame("switch" + std::to_string(i));
        f.look.armUp = i < 2;
        f.look.armForward = i >= 2;
        f.lean = i < 2 ? 0.05 - 0.05 * i : -0.12 - 0.06 * (i - 2);
        f.lift = i == 1 ? 2 : 0;
        out.push_back(f);
    }
    // Slide: leaning back, feet forward, surprised.
    for (int i = 0; i < 2; ++i) {
        HeroFrame f = frame("slide" + std::to_string(i));
        f.lean = -0.22 - 0.03 * i;
        f.look.legSpread = 10 + 2 * i;
        f.look.armUp = true;
        f.look.mood = 3;
        out.push_back(f);
    }
    // Bored: a yawn, a nap, awake again.
    for (int i = 0; i < 6; ++i) {
        HeroFrame f = frame("bored" + std::to_string(i));
        const bool asleep = i >= 2 && i <= 4;
        f.look.mood = asleep ? 2 : (i == 5 ? 0 : 3);
        f.look.headTilt = asleep ? 0.18 : (i == 5 ? 0 : -0.18);
        f.look.armUp = i == 1;
        f.squash = asleep ? 0.96 : 1.0;
        f.sleepZs = asleep ? i - 1 : 0;
        out.push_back(f);
    }
    // Death: dizzy, wobbling, collapsing.
    const double wobble[5] = {0.0, -0.12, 0.12, 0.05, 0.0};
    const double fall[5] = {1.0, 1.0, 0.92, 0.74, 0.58};
    for (int i = 0; i < 5; ++i) {
        HeroFrame f = frame("die" + std::to_string(i));
        f.look.mood = 5;
        f.lean = wobble[i];
        f.squash = fall[i];
        f.look.legSpread = i >= 3 ? 8 : 0;
        f.dizzyStars = i < 4 ? 3 : 2;
        out.push_back(f);
    }
    return out;
}

void drawHeroFrame(cairo_t* cr, const HeroFrame& f) {
    cairo_save(cr);
    cairo_translate(cr, kAntX + f.shift, kGround - f.lift);
    cairo_rotate(cr, f.lean);
    cairo_scale(cr, kAntScale, kAntScale * f.squash);
    cairo_translate(cr, -kAntX - f.shift, -kGround);
    drawAnt(cr, kAntX + f.shift, kAntY, 1.0, f.look);
    if (!std::isnan(f.sawShift)) {
        cairo_save(cr);
        cairo_translate(cr, kAntX + f.shift, kAntY);
        saw(cr, f.sawShift);
        cairo_restore(cr);
    }
    // Where the head is: above and in front of the thorax.
    const double hx = kAntX + f.shift + 26, hy = kAntY - 18;
    for (int i = 0; i < f.sleepZs; ++i) zMark(cr, hx + 18 + i * 11, hy - 20 - i * 13, 8 + 2 * i);
    for (int i = 0; i < f.dizzyStars; ++i) {
        const double a = i * 2 * kPi / 3 + f.squash * 4;
        drawSparkle(cr, hx + 22 * std::cos(a), hy - 30 + 7 * std::sin(a), 7, pal::gold);
    }
    cairo_restore(cr);
}

bool writeHeroFrames(const std::string& dir) {
    for (const HeroFrame& f : heroFrames()) {
        Canvas canvas(kHeroTextureWidth, kHeroTextureHeight, kHeroWidth, kHeroHeight);
        drawHeroFrame(canvas.cr(), f);
        const std::string path = dir + "/" + f.name + ".png";
        if (!canvas.writeRgbaPng(path)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace artgen
