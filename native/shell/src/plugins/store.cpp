#include "store.h"

#include "core/args.h"
#include "core/atomic_file.h"
#include "core/bounded_json.h"
#include "core/unique_fd.h"

#include <algorithm>
#include <fcntl.h>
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
  if (path.value().empty() || rel.is_absolute() || rel.empty() || *rel.begin() == "..") {
    return make_error("invalid store path: " + path.value());
  }
  const fs::path file = m_base / rel;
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
  const int64_t rid = m_next_rid++;
  m_stores.emplace(rid, std::move(store));
  return Json(rid);
}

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

std::optional<Result<Json>> StoreRegistry::run(const std::string& command, const Json& args) {
  std::lock_guard lock(m_mutex);
  if (command == "load") {
    return load(args);
  }
  static const char* known[] = {"get", "set", "delete", "keys", "entries", "save"};
  if (std::find(std::begin(known), std::end(known), command) == std::end(known)) {
    return std::nullopt;
  }
  auto found = find(args, command);
  if (!found) {
    return Result<Json>(make_error(found.error()));
  }
  Store& store = *found.value();

  if (command == "keys" || command == "entries") {
    Json out = Json::array();
    for (auto& [key, value] : store.data.items()) {
      out.push_back(command == "keys" ? Json(key) : Json::array({key, Json(value)}));
    }
    return out;
  }
  if (command == "save") {
    std::error_code ec;
    fs::create_directories(store.file.parent_path(), ec);
    if (ec) {
      return Result<Json>(make_error("failed to create folder " +
                                     store.file.parent_path().string() + ": " + ec.message()));
    }
    auto written = write_file_atomic(store.file, store.data.dump(2));
    if (!written) {
      return Result<Json>(make_error(written.error()));
    }
    return Json(nullptr);
  }
  auto key = arg<std::string>(args, "key", command);
  if (!key) {
    return Result<Json>(make_error(key.error()));
  }
  if (command == "get") {
    auto it = store.data.find(key.value());
    return it == store.data.end() ? Json::array({nullptr, false}) : Json::array({Json(*it), true});
  }
  if (command == "delete") {
    return Json(store.data.erase(key.value()) > 0);
  }
  auto value = args.find("value");
  if (value == args.end()) {
    return Result<Json>(make_error(
        invalid_args("value", command, "command " + command + " missing required key value")));
  }
  store.data[key.value()] = *value;
  return Json(nullptr);
}

} // namespace tessivo::shell::detail
