// The desktop web-view shell: one GTK window around one WebKit web view, a command bridge from
// the page to native code, permission grants, plugins and a tray item. It knows nothing of the
// application on top of it: the application hands it a Context, a command handler and a setup
// hook, then calls Builder::run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tessivo/result.h>
#include <tessivo/unique_fd.h>
#include <vector>

namespace tessivo::shell {

// Objects keep their keys in insertion order: replies reach the page in the order they were built.
using Json = nlohmann::ordered_json;

/** What the program is. The shell names everything it keeps or shows for the program from
 *  these: data and cache folders, bus name, keyring items, lock file, window class, messages. */
struct Identity {
  std::string product_name; // shown name: window, dialogs, keyring labels, user agent
  std::string version;      // semantic version ("1.2.3")
  std::string identifier;   // reverse-DNS id: data folder, bus name, window class, keyring schema
  std::string short_name;   // lower-case name for the files the shell keeps ("{short_name}.lock")
};

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html"; // relative to the app scheme's root
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
};

/** 8-bit RGBA pixels, row-major, width * height * 4 bytes. */
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/** A decompressed file of the front end. */
struct Asset {
  std::string bytes;
  std::string content_type;
  /** The file the request resolved to ("/index.html"), which picks the page's inline-script
   *  hashes; empty when unknown (then every page's inline hashes apply). */
  std::string key = {};
};

/** Answers every request under app://localhost/ with the request's path as WebKit gives it
 *  (still percent-encoded, e.g. "/assets/index-abc.js"); nothing means the request fails.
 *  Called on the main thread, so it must be quick and must not block. */
using AssetLookup = std::function<std::optional<Asset>(std::string_view request_path)>;

/** One allowed entry of a grant's scope. Path patterns may start with "$HOME", "$DOWNLOAD",
 *  "$DESKTOP" or "$APPDATA"; "**" matches any depth (including none), "*" one path segment.
 *  Url patterns are globs where "*" matches any run of characters. */
struct ScopeEntry {
  enum class Kind { Path, Url };
  Kind kind = Kind::Path;
  std::string pattern;
};

/** Allows `commands` of plugin `group` ("fs", "read_text_file" => "plugin:fs|read_text_file").
 *  When several grants list one command, its scope is the union of theirs; an empty scope
 *  means the command takes no path or url to check. */
struct Grant {
  std::string group;
  std::vector<std::string> commands;
  std::vector<ScopeEntry> scope;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string public_key; // Base64 of a minisign public-key file
  /** The program was installed by the system's package manager, which owns its files and updates
   *  it: the updater replaces nothing and every check answers k_package_managed_updates. */
  bool package_managed = false;
};

inline constexpr const char* k_package_managed_updates =
    "Updates for this installation come from the system's package manager";

struct Context {
  Identity identity;
  WindowConfig window;
  Icon default_icon;
  /** The window's icon at each size the desktop may draw it; empty means default_icon alone. */
  std::vector<Icon> window_icons;
  /** The page's policy without script hashes, e.g. "default-src 'self'; script-src 'self'; ...". */
  std::string csp;
  /** Quoted sources ("'sha256-...'") added to script-src of every HTML response. */
  std::vector<std::string> script_hashes;
  /** Per page ("/index.html"), quoted sources of its inline scripts, also added to script-src. */
  std::map<std::string, std::vector<std::string>> inline_script_hashes;
  AssetLookup assets;
  std::vector<Grant> grants;
  UpdaterConfig updater;
  /** When not empty the window loads this address instead of the embedded files and its origin
   *  counts as the page's own (development builds only). */
  std::string dev_url;
};

/** One call from the page. A copyable handle: every copy answers the same promise. Thread-safe;
 *  the first answer wins and later ones are ignored. A call dropped unanswered by every copy is
 *  rejected with "Command {} was not answered". */
class Invocation {
public:
  /** `respond` receives the value or the error text; the shell's bridge uses it to settle the
   *  page's promise on the main thread, tests use it to capture the answer. */
  using Responder = std::function<void(Result<Json>)>;

  Invocation(std::string name, Json args, std::string window_label, Responder respond,
             bool bytes_payload = false);

  const std::string& name() const;
  /** The arguments object (an empty object when the page sent none), where a typed array the
   *  page passed as an argument is a JSON binary value of its bytes; a JSON binary value holding
   *  the bytes when the page sent raw bytes instead of arguments. */
  const Json& args() const;
  /** True when the page sent raw bytes instead of a JSON object. */
  bool has_bytes_payload() const;
  const std::string& window_label() const;

  void resolve(Json value) const;
  void reject(std::string error) const;
  /** Resolves with the value or rejects with the error text. */
  void answer(Result<Json> result) const;
  bool answered() const;

private:
  struct State;
  std::shared_ptr<State> m_state;
};

/** Runs `fn`, turning an exception it throws into `call`'s error reply (the exception's message),
 *  so that no fault of a handler ends its thread or the main loop or leaves the page waiting. */
void answer_errors(const Invocation& call, const std::function<void()>& fn) noexcept;

struct MenuItem {
  std::string id;
  std::string label;
  bool separator = false;
};

class App;

struct TrayConfig {
  std::string id;
  Icon icon;
  bool icon_as_template = false;
  std::string title;
  std::string tooltip;
  std::vector<MenuItem> menu;
  bool menu_on_left_click = true;
  /** Called on the main thread with the chosen item's id. */
  std::function<void(App&, const std::string& item_id)> on_menu;
};

/** What a tray item currently shows (tests read it: a virtual display has no panel). */
struct TrayState {
  std::string title;
  std::string tooltip;
  std::vector<MenuItem> menu;
};

/** The application handle given to commands, the setup hook and the tray handler. Every method
 *  may be called from any thread: GTK work happens on the main thread, and callers on other
 *  threads wait for it where a result is returned. Abstract so that tests can stand in for it. */
class App {
public:
  virtual ~App() = default;

  /** Sends an event to every listener of the page (and native listeners). */
  virtual void emit(const std::string& event, const Json& payload) = 0;

  virtual bool has_window(const std::string& label) = 0;
  /** False when there is no such window. */
  virtual bool show_window(const std::string& label) = 0;
  virtual bool focus_window(const std::string& label) = 0;

  /** Ends the event loop; Builder::run returns and the process should exit with `status`. */
  virtual void exit(int status) = 0;

  /** Runs `fn` on the main thread (soon; does not wait). */
  virtual void run_on_main(std::function<void()> fn) = 0;
  /** Runs `task` on the worker pool (for commands that answer later). */
  virtual void spawn(std::function<void()> task) = 0;

  virtual Result<void> create_tray(TrayConfig config) = 0;
  virtual bool has_tray(const std::string& id) = 0;
  /** The empty title removes the label, leaving only the icon. */
  virtual Result<void> set_tray_title(const std::string& id, const std::string& title) = 0;
  virtual std::optional<TrayState> tray_state(const std::string& id) = 0;

  virtual const Context& context() const = 0;

  /** Opens a page-given path with open(2) `flags` when the grants let the page use it with the
   *  file command `command` ("plugin:fs|{command}"), else that command's refusal. The path is
   *  resolved beneath the scope's folder, so no link (even one swapped in meanwhile) leads
   *  outside; a final link is never followed by the open itself. An entry in scope that cannot
   *  be opened gives an empty handle. For application commands that work on the page's files. */
  virtual Result<UniqueFd> fs_open_scoped(const std::string& command, const std::string& path,
                                          int flags) const {
    (void)command;
    (void)flags;
    return make_error(ErrorKind::scope_refused, "forbidden path: " + path);
  }
};

/** Handles every call whose name does not start with "plugin:". Called on the one serial command
 *  thread, one call at a time in arrival order. Returns false for a name it does not know (the
 *  shell then rejects with "Command {} not found"); true means the call is or will be answered. */
using CommandHandler = std::function<bool(App&, const Invocation&)>;

/** Runs once on the main thread right after the window exists, before any other event. */
using SetupHook = std::function<Result<void>(App&)>;

/** Runs on the main thread when a later start of the program, on the same data folder, asks
 *  this one to show itself. */
using ActivateHook = std::function<void(App&)>;

enum class Plugin { Store, Dialog, Fs, Opener, Updater, Process };

class Builder {
public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  /** Without a hook, the window is shown and focused. */
  Builder& on_activate(ActivateHook hook);

  /** Initialises GTK and the plugins, creates the window, runs the setup hook and the event loop
   *  on the calling thread until App::exit or the last window closes. Returns the exit status
   *  (0 when the window was closed). One program runs per data folder: a later start asks the
   *  running one to show its window and returns 0, or, with no session bus to ask over, says
   *  that the program is already running and returns 1, both before GTK starts. Errors: "error
   * encountered during setup hook: {}", "failed to create window: {}", "failed to initialise GTK
   * (no display?)"; the first two have the kind setup_failed. */
  Result<int> run(Context context);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

/** $XDG_DATA_HOME/<identifier>, default ~/.local/share/<identifier>. */
std::string app_data_dir(const std::string& identifier);

} // namespace tessivo::shell
