/*
 * Checks how the rendering path for WebKit is chosen from environment variables and the machine's
 * render nodes. Both are passed to choose_renderer as plain values, a map and a list, so each case
 * describes a complete machine and no GPU is needed to run it.
 */
#include "startup/renderer_choice.h"

#include <gtest/gtest.h>
#include <map>

namespace tessivo {
namespace {

using Env = std::map<std::string, std::string, std::less<>>;

RendererDecision decide(const Env& env, const std::vector<RenderNode>& nodes) {
  return choose_renderer(
      [&env](std::string_view name) -> std::optional<std::string> {
        // The map's transparent comparator (std::less<>) allows a lookup by string_view without
        // building a string.
        const auto it = env.find(name);
        if (it == env.end())
          return std::nullopt;
        return it->second;
      },
      nodes);
}

TEST(RendererChoice, TakesTheSharedMemoryPathWithoutAGpuAndKeepsTheUsersChoice) {
  // Of the three nodes only this one counts as a usable GPU; the others fail on permission and on
  // the virtual driver.
  const RenderNode gpu{.path = "/dev/dri/renderD128", .driver = "amdgpu", .openable = true};
  const RenderNode locked{.path = "/dev/dri/renderD128", .driver = "i915", .openable = false};
  const RenderNode vgem{.path = "/dev/dri/renderD129", .driver = "vgem", .openable = true};
  struct Case {
    const char* name;
    Env env;
    std::vector<RenderNode> nodes;
    RendererPath path;
  };
  // A set WEBKIT_DISABLE_DMABUF_RENDERER wins whatever its value: "1" beside a GPU and "0" without
  // any node both give UserChoice. LIBGL_ALWAYS_SOFTWARE is judged by value, so "0" leaves the
  // default path.
  const Case cases[] = {
      {"no render node (Xvfb, most virtual machines)", {}, {}, RendererPath::SharedMemory},
      {"a GPU", {}, {gpu}, RendererPath::Default},
      {"a GPU the user may not open", {}, {locked}, RendererPath::SharedMemory},
      {"only a virtual render node", {}, {vgem}, RendererPath::SharedMemory},
      {"a virtual node beside a GPU", {}, {vgem, gpu}, RendererPath::Default},
      {"software GL forced", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, {gpu}, RendererPath::SharedMemory},
      {"software GL switched off", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, {gpu}, RendererPath::Default},
      {"llvmpipe named", {{"GALLIUM_DRIVER", "llvmpipe"}}, {gpu}, RendererPath::SharedMemory},
      {"the user's shared memory",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}},
       {gpu},
       RendererPath::UserChoice},
      {"the user's default path",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       {},
       RendererPath::UserChoice},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide(c.env, c.nodes).path, c.path) << c.name;
  }
}

} // namespace
} // namespace tessivo
