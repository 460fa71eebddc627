// Which of WebKitGTK's two drawing paths the window uses. The default (DMA-BUF) path draws
// through GL; without a GPU that GL is a software rasteriser, and the path then costs several
// times the shared-memory one for the same page. The choice is made once, before GTK starts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivo {

/** A DRM render node (/dev/dri/renderD*) and the kernel driver behind it. */
struct RenderNode {
  std::string path;
  std::string driver;
  bool openable = false;
};

enum class RendererPath {
  /** The user set WEBKIT_DISABLE_DMABUF_RENDERER: their choice stands. */
  UserChoice,
  /** A hardware GPU: WebKit's default path. */
  Default,
  /** No GPU, or GL forced to software: the shared-memory path. */
  SharedMemory,
};

struct RendererDecision {
  RendererPath path;
  /** Why, in a few words, for the log. */
  std::string reason;
};

using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

/** Decides from the environment and the render nodes found; no side effects. */
RendererDecision choose_renderer(const EnvLookup& env, const std::vector<RenderNode>& nodes);

/** The render nodes of this machine, with their drivers (read from /sys). */
std::vector<RenderNode> find_render_nodes();

/** Decides for this process and sets WEBKIT_DISABLE_DMABUF_RENDERER=1 for the shared-memory
 *  path (WebKit's web process inherits it). Call before GTK or WebKit start. */
RendererDecision apply_renderer_choice();

} // namespace tessivo
