/*
 * Keeps JSON objects in memory, each tied to one file under a base folder, and runs named commands
 * on them. `run` takes the lock, then either opens a store through `load`, which answers with a
 * numeric id, or picks a function from a table, resolves the id with `find` and calls the function
 * on that store's data and path. Edits stay in memory until "save" writes the whole object out, so
 * a caller loads first, edits by id and saves last.
 */
#include "store.h"

#include "core/args.h"
#include "core/atomic_file.h"
#include "core/bounded_json.h"
#include "core/unique_fd.h"

#include <fcntl.h>
#include <map>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

StoreRegistry::StoreRegistry(fs::path base_dir) : m_base(std::move(base_dir)) {}

Result<Json> StoreRegistry::load(const Json& args) {
  auto path = arg<std::string>(args, "path", "load");
  if (!path) {
    return make_error(path.error());
  }
  // Stores live in the application data folder only: a plain relative name, no way out.
  const fs::path rel = fs::path(path.value()).lexically_normal();
  // Normalising folds inner steps, so "a/../b" becomes "b" and passes, while "a/../../b" becomes
  // "../b" and is refused by its first part. `rel.empty()` has to be tested before `*rel.begin()`,
  // which an empty path does not have.
  if (path.value().empty() || rel.is_absolute() || rel.empty() || *rel.begin() == "..") {
    return make_error("invalid store path: " + path.value());
  }
  const fs::path file = m_base / rel;
  // A file that is already open answers with its existing id, so all its users share one copy and
  // edits not yet saved are not lost to a second read. "./a.json" and "a.json" meet here because
  // both were normalised.
  for (auto& [rid, store] : m_stores) {
    if (store.file == file) {
      return Json(rid);
    }
  }
  Store store{file, nlohmann::json::object()};
  // The settings file is loaded once at start: its folder's leftover temporary files go then.
  if (UniqueFd dir(::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)); dir) {
    remove_stale_temps(dir.get());
  }
  std::error_code ec;
  // A missing file is no error: the store starts as an empty object, and the file appears only on
  // "save".
  if (fs::exists(file, ec)) {
    auto text = read_whole_file(file);
    if (!text) {
      return make_error(text.error());
    }
    // A damaged file is reported, never replaced by an empty store; so is one nested too deep
    // to be handed to the page safely.
    auto data = parse_bounded_json<nlohmann::json>(text.value());
    if (!data || !data.value().is_object()) {
      return make_error("failed to parse store file " + file.string());
    }
    store.data = std::move(data.value());
  }
  // The id is taken only once reading has succeeded, so a failed load registers nothing. Ids count
  // up from 1 and are not reused, since no command closes a store.
  const int64_t rid = m_next_rid++;
  m_stores.emplace(rid, std::move(store));
  return Json(rid);
}

// The pointer leads into `m_stores`. It stays good when later loads insert, because a std::map
// does not move its entries, but the data behind it may be touched only under the lock `run`
// holds.
Result<StoreRegistry::Store*> StoreRegistry::find(const Json& args, const std::string& command) {
  auto rid = arg<int64_t>(args, "rid", command);
  if (!rid) {
    return make_error(rid.error());
  }
  auto it = m_stores.find(rid.value());
  if (it == m_stores.end()) {
    return make_error("resource id " + std::to_string(rid.value()) + " is invalid");
  }
  return &it->second;
}

namespace {

/** One command on an open store: its keys and values, and the file they are saved to. */
using StoreCommand = Result<Json> (*)(nlohmann::json& data, const fs::path& file, const Json& args,
                                      const std::string& command);

// {"b": 1, "a": 2} gives [["a", 2], ["b", 1]] with `pairs`, otherwise ["a", "b"].
Result<Json> list(nlohmann::json& data, bool pairs) {
  Json out = Json::array();
  for (auto& [key, value] : data.items()) {
    out.push_back(pairs ? Json::array({key, Json(value)}) : Json(key));
  }
  return out;
}

Result<Json> save(nlohmann::json& data, const fs::path& file, const Json&, const std::string&) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    return make_error("failed to create folder " + file.parent_path().string() + ": " +
                      ec.message());
  }
  auto written = write_file_atomic(file, data.dump(2));
  if (!written) {
    return make_error(written.error());
  }
  return Json(nullptr);
}

// The flag beside the value tells a stored null, [null, true], from a missing key, [null, false].
Result<Json> get(nlohmann::json& data, const fs::path&, const Json& args,
                 const std::string& command) {
  auto key = arg<std::string>(args, "key", command);
  if (!key) {
    return make_error(key.error());
  }
  auto it = data.find(key.value());
  return it == data.end() ? Json::array({nullptr, false}) : Json::array({Json(*it), true});
}

// Answers whether the key was there; a missing one is false, not an error.
Result<Json> erase(nlohmann::json& data, const fs::path&, const Json& args,
                   const std::string& command) {
  auto key = arg<std::string>(args, "key", command);
  if (!key) {
    return make_error(key.error());
  }
  return Json(data.erase(key.value()) > 0);
}

Result<Json> set(nlohmann::json& data, const fs::path&, const Json& args,
                 const std::string& command) {
  auto key = arg<std::string>(args, "key", command);
  if (!key) {
    return make_error(key.error());
  }
  // Looked up directly rather than through `arg`, as a value may be of any JSON type, null
  // included; only its absence fails.
  auto value = args.find("value");
  if (value == args.end()) {
    return make_error(
        invalid_args("value", command, "command " + command + " missing required key value"));
  }
  data[key.value()] = *value;
  return Json(nullptr);
}

const std::map<std::string_view, StoreCommand>& store_commands() {
  static const std::map<std::string_view, StoreCommand> table{
      {"get", get},
      {"set", set},
      {"delete", erase},
      {"keys", [](nlohmann::json& data, const fs::path&, const Json&,
                  const std::string&) { return list(data, false); }},
      {"entries", [](nlohmann::json& data, const fs::path&, const Json&,
                     const std::string&) { return list(data, true); }},
      {"save", save},
  };
  return table;
}

} // namespace

// "load" is added by hand because it is not in the table: it has no open store to work on.
std::vector<std::string_view> StoreRegistry::command_names() {
  std::vector<std::string_view> names{"load"};
  for (const auto& [name, command] : store_commands()) {
    names.push_back(name);
  }
  return names;
}

std::optional<Result<Json>> StoreRegistry::run(const std::string& command, const Json& args) {
  // Held for the whole command, file reading and writing included, so a slow save also delays
  // commands on other stores.
  std::lock_guard lock(m_mutex);
  // Loading opens a store; every other command works on an open one.
  if (command == "load") {
    return load(args);
  }
  auto it = store_commands().find(command);
  // Tested before the id, so an unknown command gives nothing, while a known one with a bad id
  // gives an error.
  if (it == store_commands().end()) {
    return std::nullopt;
  }
  auto found = find(args, command);
  if (!found) {
    return Result<Json>(make_error(found.error()));
  }
  return it->second(found.value()->data, found.value()->file, args, command);
}

} // namespace tessivo::shell::detail
