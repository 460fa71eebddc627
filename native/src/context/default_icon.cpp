#include "default_icon.h"

#include "icon_shape.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessivo {
namespace {

constexpr int k_samples = 4; // per axis, for smooth edges

/** The share of a pixel's area (in pixels of `unit` drawing units) that the octopus covers. */
int coverage(int px, int py, double unit) {
  int hits = 0;
  for (int sy = 0; sy < k_samples; ++sy) {
    for (int sx = 0; sx < k_samples; ++sx) {
      double x = (px + (sx + 0.5) / k_samples) * unit;
      double y = (py + (sy + 0.5) / k_samples) * unit;
      hits += icon::covers(x, y) ? 1 : 0;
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
  const double unit = icon::k_units / size;
  // Above the drawing's own size every part is several pixels wide, so only a pixel whose
  // neighbours' centres differ from its own can hold an edge: the rest take their centre's
  // value, which keeps the large sizes cheap at start-up.
  auto at = [size](int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x);
  };
  std::vector<uint8_t> centre(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      centre[at(px, py)] = icon::covers((px + 0.5) * unit, (py + 0.5) * unit);
    }
  }
  auto near_edge = [&](int px, int py) {
    const uint8_t own = centre[at(px, py)];
    for (int y = std::max(py - 1, 0); y <= std::min(py + 1, size - 1); ++y) {
      for (int x = std::max(px - 1, 0); x <= std::min(px + 1, size - 1); ++x) {
        if (centre[at(x, y)] != own) {
          return true;
        }
      }
    }
    return false;
  };
  const bool small = size <= static_cast<int>(icon::k_units);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const bool sampled = small || near_edge(px, py);
      auto* p = &icon.rgba[at(px, py) * 4];
      p[0] = icon::k_rgb[0];
      p[1] = icon::k_rgb[1];
      p[2] = icon::k_rgb[2];
      p[3] = sampled ? static_cast<uint8_t>(coverage(px, py, unit))
                     : static_cast<uint8_t>(centre[at(px, py)] * 255);
    }
  }
  return icon;
}

shell::Icon default_icon() {
  return app_icon(static_cast<int>(icon::k_units));
}

} // namespace tessivo
