// A value or an error text. Failures cross every boundary of Tessivo as text,
// so the error side is always a human-readable string.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tessivo {

struct Error {
  std::string message;
};

inline Error make_error(std::string message) {
  return Error{std::move(message)};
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

private:
  std::variant<T, Error> m_v;
};

/** Result of an operation without a value. */
template <> class Result<void> {
public:
  Result() = default;
  Result(Error error) : m_error(std::move(error.message)), m_failed(true) {}

  bool ok() const { return !m_failed; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return m_error; }

private:
  std::string m_error;
  bool m_failed = false;
};

} // namespace tessivo
