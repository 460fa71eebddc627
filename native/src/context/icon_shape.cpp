/*
 * Decides for one point at a time whether the shape covers it, trying the eyes, then the head,
 * then each arm by its sideways distance from a swaying centre line.
 */
#include "icon_shape.h"

#include <cmath>

namespace tessivo::icon {
namespace {

bool in_ellipse(const Ellipse& e, double x, double y) {
  double dx = (x - e.cx) / e.rx;
  double dy = (y - e.cy) / e.ry;
  return dx * dx + dy * dy <= 1.0;
}

constexpr std::array<double, k_arm_count> k_arm_x{8.0, 13.0, 19.0, 24.0};
constexpr std::array<double, k_arm_count> k_arm_curl{-3.0, -1.5, 1.5, 3.0};

} // namespace

double arm_centre(int arm, double t) {
  auto i = static_cast<size_t>(arm);
  return k_arm_x[i] + k_arm_curl[i] * t * t + 0.8 * std::sin(t * 6.0 + arm);
}

// Gives 2.2 at t = 0 and 0.99 at t = 1.
double arm_half_width(double t) {
  return 2.2 * (1.0 - 0.55 * t);
}

bool covers(double x, double y) {
  // The eyes lie inside the head, so they must be ruled out first or they would be filled.
  for (const Ellipse& eye : k_eyes) {
    if (in_ellipse(eye, x, y)) {
      return false;
    }
  }
  if (in_ellipse(k_head, x, y)) {
    return true;
  }
  if (y < k_arm_top || y > k_arm_bottom) {
    return false;
  }
  // Height 22.75 gives t = 6.75 / 13.5 = 0.5.
  double t = (y - k_arm_top) / (k_arm_bottom - k_arm_top);
  for (int i = 0; i < k_arm_count; ++i) {
    if (std::abs(x - arm_centre(i, t)) <= arm_half_width(t)) {
      return true;
    }
  }
  return false;
}

} // namespace tessivo::icon
