#include "bounded_json.h"

namespace tessivo::shell::detail {

namespace {

/** Thrown from the parser's callback to stop it at the first level too deep. */
struct TooDeep {};

} // namespace

template <typename J> Result<J> parse_bounded_json(std::string_view text, std::size_t max_depth) {
  // The callback sees each opening bracket with the number of levels already open around it.
  const typename J::parser_callback_t bound = [max_depth](int depth,
                                                          typename J::parse_event_t event, J&) {
    const bool opens =
        event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
    if (opens && static_cast<std::size_t>(depth) >= max_depth) {
      throw TooDeep{};
    }
    return true;
  };
  try {
    return J::parse(text.begin(), text.end(), bound);
  } catch (const TooDeep&) {
    return make_error(ErrorKind::nesting_too_deep,
                      "nesting deeper than " + std::to_string(max_depth) + " levels");
  } catch (const typename J::exception& e) { // malformed, or a value the tree cannot hold
    return make_error(e.what());
  }
}

template Result<Json> parse_bounded_json<Json>(std::string_view, std::size_t);
template Result<nlohmann::json> parse_bounded_json<nlohmann::json>(std::string_view, std::size_t);

} // namespace tessivo::shell::detail
