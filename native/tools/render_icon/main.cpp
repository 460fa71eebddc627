// Writes Tessivo's icon into a hicolor icon theme folder: the PNG sizes the desktop asks for and
// the scalable form, all drawn from the same shape as the window icon.
//   render_icon <theme folder> <icon name>
#include "default_icon.h"
#include "icon_shape.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int k_sizes[] = {32, 128, 256};
// Straight pieces per arm edge; each edge therefore has 25 points and each arm outline 50.
constexpr int k_arm_steps = 24;

// The pixbuf borrows the icon's pixels without copying or freeing them, so the icon must outlive
// this call's use of it. Rows are tightly packed RGBA, 8 bits per channel, hence the stride of
// width * 4.
bool write_png(const tessivo::shell::Icon& icon, const fs::path& file) {
  g_autoptr(GdkPixbuf) pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr)) {
    std::fprintf(stderr, "render_icon: %s: %s\n", file.c_str(), error->message);
    return false;
  }
  return true;
}

// Starts at the leftmost point, because an SVG arc whose two ends coincide draws nothing. With cx
// 10 and rx 4 the path starts at x = 6, goes 8 right to 14, then 8 back to 6.
void ellipse_path(std::ostringstream& out, const tessivo::icon::Ellipse& e) {
  // Two half arcs make the whole ellipse.
  out << "M" << e.cx - e.rx << "," << e.cy << " a" << e.rx << "," << e.ry << " 0 1,0 " << 2 * e.rx
      << ",0 a" << e.rx << "," << e.ry << " 0 1,0 " << -2 * e.rx << ",0 Z ";
}

// Approximates one arm by a closed polygon, with t running from 0 at the top to 1 at the bottom.
// The centre line and half width at each t give the two edges.
void arm_path(std::ostringstream& out, int arm) {
  using namespace tessivo::icon;
  auto y_at = [](double t) { return k_arm_top + t * (k_arm_bottom - k_arm_top); };
  out << "M";
  for (int i = 0; i <= k_arm_steps; ++i) {
    double t = static_cast<double>(i) / k_arm_steps;
    out << (i == 0 ? "" : " L") << arm_centre(arm, t) - arm_half_width(t) << "," << y_at(t);
  }
  // The right edge is walked from the bottom up, so the outline continues from where the left edge
  // ended and does not cross over itself.
  for (int i = k_arm_steps; i >= 0; --i) {
    double t = static_cast<double>(i) / k_arm_steps;
    out << " L" << arm_centre(arm, t) + arm_half_width(t) << "," << y_at(t);
  }
  out << " Z";
}

// Builds two paths because they need different fill rules. Under evenodd, the parts of the eyes
// that lie inside the head become holes. The arms keep the default nonzero rule in their own path,
// so an arm overlapping the head does not cut a hole in it.
std::string svg() {
  using namespace tessivo::icon;
  // Room for '#', six hex digits and the NUL.
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", k_rgb[0], k_rgb[1], k_rgb[2]);
  std::ostringstream head;
  // Precision here means significant digits, not decimals: 123.456 is written as 123.5.
  head.precision(4);
  ellipse_path(head, k_head);
  for (const Ellipse& eye : k_eyes) {
    ellipse_path(head, eye);
  }
  std::ostringstream arms;
  arms.precision(4);
  for (int i = 0; i < k_arm_count; ++i) {
    arm_path(arms, i);
  }
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << k_units << "\" height=\""
      << k_units << "\" viewBox=\"0 0 " << k_units << " " << k_units << "\">\n"
      << "  <path fill=\"" << colour << "\" d=\"" << arms.str() << "\"/>\n"
      << "  <path fill=\"" << colour << "\" fill-rule=\"evenodd\" d=\"" << head.str() << "\"/>\n"
      << "</svg>\n";
  return out.str();
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_icon <theme folder> <icon name>\n");
    return 2;
  }
  const fs::path theme = argv[1];
  const std::string name = argv[2];
  for (int size : k_sizes) {
    // Icon themes keep each size in its own folder, so 32 gives 32x32/apps.
    const fs::path dir = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    // The temporary icon lives until the end of this full expression, which covers the whole of
    // write_png. The first size that fails ends the run, leaving earlier sizes on disk.
    if (!write_png(tessivo::app_icon(size), dir / (name + ".png"))) {
      return 1;
    }
  }
  const fs::path scalable = theme / "scalable" / "apps";
  fs::create_directories(scalable);
  std::ofstream(scalable / (name + ".svg")) << svg();
  return 0;
}
