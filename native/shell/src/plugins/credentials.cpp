/*
 * Answers get, set and delete for named secrets with blocking libsecret calls. The name is checked
 * first; then a schema is built from the program's identifier and a Deadline is started, whose
 * cancellable goes into the libsecret call. When the limit passes, the Deadline's thread cancels
 * that call, and failure() turns the resulting GError into the reply. Another command gives
 * nullopt, which the caller can tell from a failure.
 */
#include "credentials.h"

#include "core/args.h"

#include <condition_variable>
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <thread>

namespace tessivo::shell::detail {

namespace {

// Lives no longer than `identifier`, which names it.
SecretSchema schema_named(const std::string& identifier) {
  // With SECRET_SCHEMA_NONE libsecret matches the schema name as well as the attributes, so an
  // item of the same name under another identifier is not found. The null entry ends the attribute
  // list.
  return {identifier.c_str(),
          SECRET_SCHEMA_NONE,
          {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
          0,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          nullptr};
}

Result<Json> failure(const GError* error) {
  std::string text = "credential storage failed: ";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    text += "no answer from the Secret Service";
  } else {
    text += error != nullptr ? error->message : "unknown error";
  }
  return make_error(text);
}

// A looked-up secret, wiped and freed the way libsecret asks.
struct SecretFree {
  void operator()(gchar* secret) const { secret_password_free(secret); }
};

// Cancels a call that is still waiting when the limit passes (an unanswered prompt included).
class Deadline {
public:
  explicit Deadline(std::chrono::milliseconds limit)
      : m_cancellable(g_cancellable_new()), m_watch([this, limit] {
          std::unique_lock lock(m_mutex);
          // The predicate sees through spurious wakeups and also catches m_done set before the
          // wait began, when the notification finds nobody waiting.
          if (!m_cv.wait_for(lock, limit, [this] { return m_done; })) {
            g_cancellable_cancel(m_cancellable);
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(m_mutex);
      m_done = true;
    }
    m_cv.notify_one();
    m_watch.join();
    // The watcher may still use the cancellable until it is joined, so the reference is dropped
    // last.
    g_object_unref(m_cancellable);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  GCancellable* cancellable() const { return m_cancellable; }

private:
  GCancellable* m_cancellable;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
  // Declared last: members are initialised in this order, and the thread uses the mutex, the
  // condition and the flag as soon as it starts.
  std::thread m_watch;
};

} // namespace

std::optional<Result<Json>> run_credentials_command(const std::string& command, const Json& args,
                                                    const Identity& identity,
                                                    std::chrono::milliseconds limit) {
  if (command != "get" && command != "set" && command != "delete") {
    return std::nullopt;
  }
  auto name = arg<std::string>(args, "name", command);
  if (!name) {
    return Result<Json>(make_error(name.error()));
  }
  if (name.value().empty()) {
    return Result<Json>(make_error(invalid_args("name", command, "name must not be empty")));
  }
  const SecretSchema schema = schema_named(identity.identifier);
  g_autoptr(GError) error = nullptr;
  const Deadline deadline(limit);
  GCancellable* cancel = deadline.cancellable();
  if (command == "get") {
    const std::unique_ptr<gchar, SecretFree> secret(secret_password_lookup_sync(
        &schema, cancel, &error, "name", name.value().c_str(), nullptr));
    // A null secret comes both from a failure and from a name that is not stored, so the error is
    // looked at first; a name not stored answers null.
    if (error != nullptr) {
      return failure(error);
    }
    if (secret == nullptr) {
      return Json(nullptr);
    }
    return Json(std::string(secret.get()));
  }
  if (command == "set") {
    auto value = arg<std::string>(args, "value", command);
    if (!value) {
      return Result<Json>(make_error(value.error()));
    }
    const std::string label = identity.product_name + ": " + name.value();
    if (!secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                    value.value().c_str(), cancel, &error, "name",
                                    name.value().c_str(), nullptr)) {
      return failure(error);
    }
    return Json(nullptr);
  }
  // The return value is false also when there was nothing to remove, so only the error decides:
  // deleting an unknown name succeeds.
  secret_password_clear_sync(&schema, cancel, &error, "name", name.value().c_str(), nullptr);
  if (error != nullptr) {
    return failure(error);
  }
  return Json(nullptr);
}

} // namespace tessivo::shell::detail
