// One running program per data folder. A lock on a file in the folder decides who owns it; a
// name on the session bus lets a second start ask the owner to show its window. Two programs
// with different data folders (another HOME or XDG_DATA_HOME) run side by side: each folder has
// its own bus name, and only the user's own folder takes the bare application id.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <tessivo/unique_fd.h>

typedef struct _GApplication GApplication;

namespace tessivo::shell::detail {

/** Shown by a second start that cannot reach the running program to show its window. */
std::string already_running_text(const std::string& product_name, const std::string& data_dir);

/** `identifier` when `data_dir` is the folder the user's own home gives
 *  (`own_home`/.local/share/`identifier`), else `identifier`.Folder followed by 16 hex digits of
 *  the folder's path: a valid application id and bus name either way. */
std::string instance_bus_id(const std::string& identifier, const std::string& data_dir,
                            const std::string& own_home);

/** Takes the lock of `data_dir` (created if missing) on its file "{short_name}.lock": the held
 *  file, nothing when another process holds it, an error when the folder or the file cannot be
 *  made. */
Result<std::optional<UniqueFd>> lock_data_folder(const std::string& data_dir,
                                                 const std::string& short_name);

class Instance {
public:
  enum class Role {
    Owner,     // this process runs the folder
    Presented, // another process runs it and was asked to show its window
    Refused,   // another process runs it and cannot be reached (no session bus)
  };

  /** Claims the data folder for this process; the bus name is best effort. */
  static Instance claim(const Identity& identity, const std::string& data_dir);
  ~Instance();
  Instance(Instance&& other) noexcept;
  Instance& operator=(Instance&&) = delete;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Role role() const { return m_role; }
  const std::string& data_dir() const { return m_data_dir; }
  /** `show` runs on the main loop each time a later start asks this one to show itself. */
  void on_activate(std::function<void()> show);
  /** Gives the bus name back now, so a program started in this one's place can take it. */
  void release_bus_name();

private:
  Instance() = default;

  Role m_role = Role::Owner;
  std::string m_data_dir;
  UniqueFd m_lock;
  GApplication* m_app = nullptr;
  bool m_owns_name = false; // registered as the primary instance on the session bus
};

} // namespace tessivo::shell::detail
