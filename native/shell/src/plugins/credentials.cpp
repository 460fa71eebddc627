#include "credentials.h"

#include "../args.h"

#include <libsecret/secret.h>

namespace tessivo::shell::detail {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.tessivo.app",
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
  return &s;
}

Result<Json> failure(GError* error) {
  std::string text = "credential storage failed: ";
  text += error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return make_error(text);
}

} // namespace

std::optional<Result<Json>> run_credentials_command(const std::string& command, const Json& args) {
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
  GError* error = nullptr;
  if (command == "get") {
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "name",
                                                name.value().c_str(), nullptr);
    if (error != nullptr) {
      return failure(error);
    }
    if (secret == nullptr) {
      return Json(nullptr);
    }
    Json value = std::string(secret);
    secret_password_free(secret);
    return value;
  }
  if (command == "set") {
    auto value = arg<std::string>(args, "value", command);
    if (!value) {
      return Result<Json>(make_error(value.error()));
    }
    const std::string label = "Tessivo: " + name.value();
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                    value.value().c_str(), nullptr, &error, "name",
                                    name.value().c_str(), nullptr)) {
      return failure(error);
    }
    return Json(nullptr);
  }
  secret_password_clear_sync(schema(), nullptr, &error, "name", name.value().c_str(), nullptr);
  if (error != nullptr) {
    return failure(error);
  }
  return Json(nullptr);
}

} // namespace tessivo::shell::detail
