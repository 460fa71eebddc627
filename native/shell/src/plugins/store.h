// The key-value store plugin: JSON files of key => value in the application data folder, opened
// by path and addressed by a resource id.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

class StoreRegistry {
public:
  /** Relative store paths resolve against `base_dir`. */
  explicit StoreRegistry(std::filesystem::path base_dir);

  /** Runs "plugin:store|{command}"; nothing when the plugin has no such command. Blocking file
   *  work: call it off the main thread. */
  std::optional<Result<Json>> run(const std::string& command, const Json& args);

  /** The commands `run` knows. */
  static std::vector<std::string_view> command_names();

private:
  struct Store {
    std::filesystem::path file;
    /** Keys kept sorted, so a saved file reads the same whatever order they were set in. */
    nlohmann::json data = nlohmann::json::object();
  };

  Result<Json> load(const Json& args);
  Result<Store*> find(const Json& args, const std::string& command);

  std::filesystem::path m_base;
  std::mutex m_mutex;
  std::map<int64_t, Store> m_stores;
  int64_t m_next_rid = 1;
};

} // namespace tessivo::shell::detail
