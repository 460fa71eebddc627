// The octopus that is Tessivo's icon, as geometry on a 32-unit square (y down), so that every
// size and the scalable form are drawn from the same shape.
#pragma once

#include <array>
#include <cstdint>

namespace tessivo::icon {

inline constexpr double k_units = 32.0;

struct Ellipse {
  double cx, cy, rx, ry;
};

/** The round head; the eyes are holes in it. */
inline constexpr Ellipse k_head{16.0, 12.0, 10.5, 9.5};
inline constexpr std::array<Ellipse, 2> k_eyes{{{12.0, 12.5, 1.9, 2.3}, {20.0, 12.5, 1.9, 2.3}}};

/** Four arms hang from the lower half of the head, between these heights, and curl outwards. */
inline constexpr int k_arm_count = 4;
inline constexpr double k_arm_top = 16.0;
inline constexpr double k_arm_bottom = 29.5;

/** The arm's centre line at t from 0 (top) to 1 (tip). */
double arm_centre(int arm, double t);
/** Half the arm's width at t; arms taper towards their tips. */
double arm_half_width(double t);

/** Whether a point (in units) lies on the octopus. */
bool covers(double x, double y);

/** A soft violet. */
inline constexpr std::array<uint8_t, 3> k_rgb{0x7a, 0x5c, 0xf0};

} // namespace tessivo::icon
