#include "default_icon.h"

#include "icon_shape.h"

#include <cstdint>

namespace tessivo {
namespace {

constexpr int k_samples = 4; // per axis, for smooth edges

} // namespace

shell::Icon draw_icon(int size) {
  shell::Icon icon;
  icon.width = size;
  icon.height = size;
  icon.rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  const double scale = icon::k_units / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int hits = 0;
      for (int sy = 0; sy < k_samples; ++sy) {
        for (int sx = 0; sx < k_samples; ++sx) {
          double x = (px + (sx + 0.5) / k_samples) * scale;
          double y = (py + (sy + 0.5) / k_samples) * scale;
          hits += icon::covers(x, y) ? 1 : 0;
        }
      }
      auto* p = &icon.rgba[(static_cast<size_t>(py) * static_cast<size_t>(size) +
                            static_cast<size_t>(px)) *
                           4];
      p[0] = icon::k_rgb[0];
      p[1] = icon::k_rgb[1];
      p[2] = icon::k_rgb[2];
      p[3] = static_cast<uint8_t>(hits * 255 / (k_samples * k_samples));
    }
  }
  return icon;
}

shell::Icon default_icon() {
  return draw_icon(32);
}

} // namespace tessivo
