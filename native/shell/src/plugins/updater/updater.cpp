/*
 * Finds, fetches and installs new releases of the program in three steps tied together by a handle
 * id. A check takes the first endpoint with a readable manifest and keeps its release under a new
 * id. A download fetches that release's package and keeps it once the signature and the signed
 * version pass. An install puts the kept package over the program and then forgets the id. Calls
 * from several threads share the two maps under one mutex, which is not held during requests or
 * the install itself.
 */
#include "updater.h"

#include "http.h"
#include "install.h"
#include "minisign.h"
#include "version.h"

namespace tessivo::shell::detail {
namespace {

// 1024 << 20 is 1073741824 bytes (1 GiB); it goes to the package request, not to the manifest
// requests of a check.
constexpr uint64_t k_max_package_bytes = 1024ull << 20;

void send(const UpdaterEnv& env, int rid, const char* event, Json data) {
  if (env.emit) {
    env.emit(k_download_event, {{"id", rid}, {"event", event}, {"data", std::move(data)}});
  }
}

} // namespace

Result<Json> UpdaterPlugin::check(const UpdaterEnv& env) {
  if (env.config.package_managed) {
    return make_error(ErrorKind::package_managed, k_package_managed_updates);
  }
  if (env.config.endpoints.empty()) {
    return make_error(k_no_endpoints);
  }
  // Endpoints are fallbacks in order: a failed request, a status outside 200-299 or an unreadable
  // manifest moves on to the next. The first manifest that parses decides, so one that offers
  // nothing newer ends the check with null even if a later endpoint has a newer release.
  for (const auto& endpoint : env.config.endpoints) {
    auto response = http_get(endpoint, env.user_agent);
    if (!response || response.value().status < 200 || response.value().status >= 300) {
      continue;
    }
    const std::string& body = response.value().body;
    auto release = parse_manifest(body);
    if (!release) {
      continue;
    }
    if (!is_newer_version(release.value().version, env.current_version)) {
      return Json(nullptr);
    }
    // A manifest without a usable entry for this target ends the check with an error; the
    // remaining endpoints are not tried.
    if (auto entry = read_platform(body, env.target, release.value()); !entry) {
      return make_error(entry.error());
    }
    std::lock_guard lock(m_mutex);
    const int rid = m_next_rid++;
    // The handle must be built before the release is moved into the map, as the move may leave its
    // strings empty.
    Json handle = {
        {"rid", rid},
        {"version", release.value().version},
        {"currentVersion", env.current_version},
        {"date", release.value().pub_date.empty() ? Json(nullptr) : Json(release.value().pub_date)},
        {"body", release.value().notes}};
    m_pending.emplace(rid, std::move(release.value()));
    return handle;
  }
  return make_error(k_no_valid_manifest);
}

// Gives a copy, so a download can go on using the release without the lock while another thread
// erases the entry.
std::optional<Release> UpdaterPlugin::pending(int rid) {
  std::lock_guard lock(m_mutex);
  auto it = m_pending.find(rid);
  if (it == m_pending.end()) {
    return std::nullopt;
  }
  return it->second;
}

Result<void> UpdaterPlugin::download(const UpdaterEnv& env, int rid) {
  auto release = pending(rid);
  if (!release) {
    return make_error("no pending update with id " + std::to_string(rid));
  }
  DownloadCallbacks callbacks;
  callbacks.on_start = [&](std::optional<uint64_t> length) {
    send(env, rid, "Started", {{"contentLength", length ? Json(*length) : Json(nullptr)}});
  };
  callbacks.on_chunk = [&](size_t n) { send(env, rid, "Progress", {{"chunkLength", n}}); };
  auto response = http_get(release->url, env.user_agent, callbacks, k_max_package_bytes);
  if (!response) {
    return make_error(response.error());
  }
  if (response.value().status < 200 || response.value().status >= 300) {
    return make_error("Download request failed with status: " +
                      std::to_string(response.value().status));
  }
  // The body stays local until all the checks below pass, so install finds nothing under this id
  // after a first download that failed.
  auto verified = verify_minisign(response.value().body, release->signature, env.config.public_key);
  if (!verified) {
    return make_error(verified.error());
  }
  // The manifest is not signed: only the signed version tells which release the package is, so
  // an old, validly signed package cannot be served as a new one.
  const std::string version = signed_version(verified.value());
  if (version.empty()) {
    return make_error(k_unsigned_version);
  }
  // Compared as text, not as versions: a signed "v1.3.0" does not match a manifest's "1.3.0",
  // though the two order as equal.
  if (version != release->version) {
    return make_error("the signed version " + version + " is not the release's version " +
                      release->version);
  }
  if (!is_newer_version(version, env.current_version)) {
    return make_error("the signed version " + version + " is not newer than " +
                      env.current_version);
  }
  // Finished means verified, not merely transferred. A download that fails sends no such event, so
  // its end shows in the command's answer.
  send(env, rid, "Finished", Json::object());
  std::lock_guard lock(m_mutex);
  m_downloaded[rid] = std::move(response.value().body);
  return {};
}

Result<void> UpdaterPlugin::install(const UpdaterEnv& env, int rid) {
  // The package is copied out so that the lock is free while the program file is replaced.
  std::string package;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_downloaded.find(rid);
    if (it == m_downloaded.end()) {
      return make_error("the update " + std::to_string(rid) + " has not been downloaded");
    }
    package = it->second;
  }
  auto program = env.program ? env.program() : running_program();
  if (!program) {
    return make_error(program.error());
  }
  // A failed install leaves both map entries in place, so the same id can be installed again
  // without a new download.
  if (auto installed = install_program(program.value(), package); !installed) {
    return installed;
  }
  std::lock_guard lock(m_mutex);
  m_downloaded.erase(rid);
  m_pending.erase(rid);
  return {};
}

std::optional<Result<Json>> UpdaterPlugin::run(const std::string& command, const Json& args,
                                               const UpdaterEnv& env) {
  if (command == "check") {
    return check(env);
  }
  if (command != "download" && command != "install" && command != "download_and_install") {
    return std::nullopt;
  }
  auto rid = args.find("rid");
  if (rid == args.end() || !rid->is_number_integer()) {
    return Result<Json>(make_error("invalid args `rid` for command `" + command +
                                   "`: expected the id of a checked update"));
  }
  const int id = rid->get<int>();
  Result<void> done;
  if (command == "download" || command == "download_and_install") {
    done = download(env, id);
  }
  // For a plain install, `done` still has its default value, which counts as success just as
  // `return {}` does above. After a failed download it holds the error, and the install is
  // skipped.
  if (done && (command == "install" || command == "download_and_install")) {
    done = install(env, id);
  }
  if (!done) {
    return Result<Json>(make_error(done.error()));
  }
  return Result<Json>(Json(nullptr));
}

} // namespace tessivo::shell::detail
