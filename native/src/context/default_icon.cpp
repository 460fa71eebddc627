#include "default_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessivo {
namespace {

constexpr int k_size = 32;   // the drawing's own units
constexpr int k_samples = 4; // per axis, for smooth edges

/** Whether a point (in the drawing's units, y down) lies on the octopus. */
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

/** The share of `pixel`'s area (in pixels of `unit` drawing units) that the octopus covers. */
int coverage(int px, int py, double unit) {
  int hits = 0;
  for (int sy = 0; sy < k_samples; ++sy) {
    for (int sx = 0; sx < k_samples; ++sx) {
      double x = (px + (sx + 0.5) / k_samples) * unit;
      double y = (py + (sy + 0.5) / k_samples) * unit;
      hits += inside(x, y) ? 1 : 0;
    }
  }
  return hits * 255 / (k_samples * k_samples);
}

} // namespace

shell::Icon app_icon(int size) {
  shell::Icon icon;
  icon.width = size;
  icon.height = size;
  icon.rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  const double unit = static_cast<double>(k_size) / size;
  // Above the drawing's own size every part is several pixels wide, so only a pixel whose
  // neighbours' centres differ from its own can hold an edge: the rest take their centre's
  // value, which keeps the large sizes cheap at start-up.
  std::vector<uint8_t> centre(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      centre[static_cast<size_t>(py * size + px)] = inside((px + 0.5) * unit, (py + 0.5) * unit);
    }
  }
  auto near_edge = [&](int px, int py) {
    const uint8_t own = centre[static_cast<size_t>(py * size + px)];
    for (int y = std::max(py - 1, 0); y <= std::min(py + 1, size - 1); ++y) {
      for (int x = std::max(px - 1, 0); x <= std::min(px + 1, size - 1); ++x) {
        if (centre[static_cast<size_t>(y * size + x)] != own) {
          return true;
        }
      }
    }
    return false;
  };
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const bool sampled = size <= k_size || near_edge(px, py);
      auto* p = &icon.rgba[static_cast<size_t>(py * size + px) * 4];
      p[0] = 0x7a; // a soft violet
      p[1] = 0x5c;
      p[2] = 0xf0;
      p[3] = sampled ? static_cast<uint8_t>(coverage(px, py, unit))
                     : static_cast<uint8_t>(centre[static_cast<size_t>(py * size + px)] * 255);
    }
  }
  return icon;
}

shell::Icon default_icon() {
  return app_icon(k_size);
}

} // namespace tessivo
