/*
 * Decides whether this process turns off WebKit's DMA-BUF renderer. apply_renderer_choice gathers
 * the environment and the nodes under /dev/dri, choose_renderer weighs them without touching the
 * system, and only a shared-memory outcome changes the environment.
 */
#include "renderer_choice.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace tessivo {
namespace {

// Kernel drivers that give a render node without a GPU behind it.
constexpr std::array<std::string_view, 2> kSoftwareDrivers{"vgem", "vkms"};

// Mesa's drivers that rasterise on the CPU.
constexpr std::array<std::string_view, 3> kSoftwareGallium{"llvmpipe", "softpipe", "swrast"};

bool is_software_driver(std::string_view driver) {
  return std::ranges::find(kSoftwareDrivers, driver) != kSoftwareDrivers.end();
}

// The comparison is exact: "0", "false" and an empty value are off, while "no" or "FALSE" count as
// on.
bool set_to_true(const std::optional<std::string>& value) {
  return value && !value->empty() && *value != "0" && *value != "false";
}

} // namespace

RendererDecision choose_renderer(const EnvLookup& env, const std::vector<RenderNode>& nodes) {
  // Presence alone counts: even an empty value or "0" is the user's choice and ends the decision
  // before the other rules.
  if (env("WEBKIT_DISABLE_DMABUF_RENDERER")) {
    return {RendererPath::UserChoice, "WEBKIT_DISABLE_DMABUF_RENDERER set by the user"};
  }
  if (set_to_true(env("LIBGL_ALWAYS_SOFTWARE"))) {
    return {RendererPath::SharedMemory, "LIBGL_ALWAYS_SOFTWARE asks for software GL"};
  }
  if (const auto gallium = env("GALLIUM_DRIVER");
      gallium && std::ranges::find(kSoftwareGallium, *gallium) != kSoftwareGallium.end()) {
    return {RendererPath::SharedMemory, "GALLIUM_DRIVER is a software rasteriser"};
  }
  // One usable node is enough, so a vgem node beside a real GPU does no harm. A node whose driver
  // could not be read has an empty name and still counts if it opens.
  const bool gpu = std::ranges::any_of(
      nodes, [](const RenderNode& n) { return n.openable && !is_software_driver(n.driver); });
  if (!gpu) {
    return {RendererPath::SharedMemory, "no GPU render node"};
  }
  return {RendererPath::Default, "GPU render node found"};
}

std::vector<RenderNode> find_render_nodes() {
  namespace fs = std::filesystem;
  std::vector<RenderNode> out;
  // With an error_code the iterator gives an empty range when /dev/dri is missing, instead of
  // throwing.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("renderD"))
      continue;
    RenderNode node{.path = entry.path().string(), .driver = {}, .openable = false};
    const fs::path driver_link = fs::path("/sys/class/drm") / name / "device/driver";
    // The link's last component is the driver's name: a target ending in "drivers/i915" gives
    // "i915". Success clears ec, so one node's failure does not carry over to the next.
    if (const auto target = fs::read_symlink(driver_link, ec); !ec) {
      node.driver = target.filename().string();
    }
    const int fd = ::open(node.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      node.openable = true;
      ::close(fd);
    }
    out.push_back(std::move(node));
  }
  return out;
}

RendererDecision apply_renderer_choice() {
  const EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
    // The copy supplies the terminating NUL that a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
      return std::nullopt;
    return std::string(value);
  };
  RendererDecision decision = choose_renderer(env, find_render_nodes());
  if (decision.path == RendererPath::SharedMemory) {
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  }
  return decision;
}

} // namespace tessivo
