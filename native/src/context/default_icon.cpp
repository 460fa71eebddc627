#include "default_icon.h"

#include <cmath>
#include <cstdint>

namespace tessivo {
namespace {

constexpr int k_size = 32;
constexpr int k_samples = 4; // per axis, for smooth edges

/** Whether a point (in pixel units, y down) lies on the octopus. */
bool inside(double x, double y) {
  auto in_ellipse = [](double px, double py, double cx, double cy, double rx, double ry) {
    double dx = (px - cx) / rx;
    double dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
  // Eyes are holes in the head.
  if (in_ellipse(x, y, 12.0, 12.5, 1.9, 2.3) || in_ellipse(x, y, 20.0, 12.5, 1.9, 2.3)) {
    return false;
  }
  if (in_ellipse(x, y, 16.0, 12.0, 10.5, 9.5)) {
    return true;
  }
  // Four arms hang from the lower half of the head and curl outwards.
  static constexpr double k_arm_x[] = {8.0, 13.0, 19.0, 24.0};
  static constexpr double k_arm_curl[] = {-3.0, -1.5, 1.5, 3.0};
  if (y < 16.0 || y > 29.5) {
    return false;
  }
  double t = (y - 16.0) / 13.5;
  for (int i = 0; i < 4; ++i) {
    double cx = k_arm_x[i] + k_arm_curl[i] * t * t + 0.8 * std::sin(t * 6.0 + i);
    double half_width = 2.2 * (1.0 - 0.55 * t);
    if (std::abs(x - cx) <= half_width) {
      return true;
    }
  }
  return false;
}

} // namespace

shell::Icon default_icon() {
  shell::Icon icon;
  icon.width = k_size;
  icon.height = k_size;
  icon.rgba.resize(static_cast<size_t>(k_size) * k_size * 4);
  for (int py = 0; py < k_size; ++py) {
    for (int px = 0; px < k_size; ++px) {
      int hits = 0;
      for (int sy = 0; sy < k_samples; ++sy) {
        for (int sx = 0; sx < k_samples; ++sx) {
          double x = px + (sx + 0.5) / k_samples;
          double y = py + (sy + 0.5) / k_samples;
          hits += inside(x, y) ? 1 : 0;
        }
      }
      auto* p = &icon.rgba[(static_cast<size_t>(py) * k_size + px) * 4];
      p[0] = 0x7a; // a soft violet
      p[1] = 0x5c;
      p[2] = 0xf0;
      p[3] = static_cast<uint8_t>(hits * 255 / (k_samples * k_samples));
    }
  }
  return icon;
}

} // namespace tessivo
