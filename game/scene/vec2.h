// Two-component float vector used for positions, checkpoints, wall ends, box
// corners and path points. Plain value type; arithmetic is component-wise.
#pragma once

namespace game {

struct Vec2 {
    float x = 0.0f;  // scene units, grows to the right
    float y = 0.0f;  // scene units, grows downward

    Vec2() = default;
    Vec2(float px, float py) : x(px), y(py) {}

    Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    Vec2 operator*(float k) const { return Vec2(x * k, y * k); }
    Vec2 operator/(float k) const { return Vec2(x / k, y / k); }
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }
};

}  // namespace game
