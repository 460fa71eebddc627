// A value or an error text. Failures cross every boundary of Tessivo as text,
// so the error side is always a human-readable string; the few failures a caller acts on also
// carry a kind, so that no caller has to read the text to tell them apart.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tessivo {

/** The failures a caller acts on. Every other failure has `none` and is only shown. */
enum class ErrorKind {
  none,
  model_not_found,     // the whisper model file is not there
  empty_transcription, // the audio held no words
  scope_refused,       // the path lies outside the folders the page may use
  package_managed,     // the system's package manager updates this installation
  setup_failed,        // the window or the setup hook failed at start
  nesting_too_deep,    // JSON nested deeper than its reader takes
};

/** The kind as the page reads it ("" for none). */
constexpr std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
  case ErrorKind::model_not_found:
    return "model-not-found";
  case ErrorKind::empty_transcription:
    return "empty-transcription";
  case ErrorKind::scope_refused:
    return "scope-refused";
  case ErrorKind::package_managed:
    return "package-managed";
  case ErrorKind::setup_failed:
    return "setup-failed";
  case ErrorKind::nesting_too_deep:
    return "nesting-too-deep";
  case ErrorKind::none:
    break;
  }
  return "";
}

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::none;
};

inline Error make_error(std::string message) {
  return Error{std::move(message), ErrorKind::none};
}

inline Error make_error(ErrorKind kind, std::string message) {
  return Error{std::move(message), kind};
}

template <typename T> class Result {
public:
  Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(m_v); }
  const T& value() const& { return std::get<0>(m_v); }
  T&& value() && { return std::get<0>(std::move(m_v)); }
  const std::string& error() const { return std::get<1>(m_v).message; }
  ErrorKind error_kind() const { return std::get<1>(m_v).kind; }
  /** The error with its kind, to pass on unchanged. */
  const Error& failure() const { return std::get<1>(m_v); }

private:
  std::variant<T, Error> m_v;
};

/** Result of an operation without a value. */
template <> class Result<void> {
public:
  Result() = default;
  Result(Error error) : m_error(std::move(error)), m_failed(true) {}

  bool ok() const { return !m_failed; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return m_error.message; }
  ErrorKind error_kind() const { return m_error.kind; }
  const Error& failure() const { return m_error; }

private:
  Error m_error;
  bool m_failed = false;
};

} // namespace tessivo
