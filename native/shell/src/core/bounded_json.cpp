#include "bounded_json.h"

namespace tessivo::shell::detail {

namespace {

// nlohmann's own tree builder, with a depth count in front of it.
template <typename J> class BoundedBuilder {
public:
  BoundedBuilder(J& root, std::size_t max_depth) : m_dom(root, false), m_max(max_depth) {}

  bool null() { return m_dom.null(); }
  bool boolean(bool v) { return m_dom.boolean(v); }
  bool number_integer(typename J::number_integer_t v) { return m_dom.number_integer(v); }
  bool number_unsigned(typename J::number_unsigned_t v) { return m_dom.number_unsigned(v); }
  bool number_float(typename J::number_float_t v, const typename J::string_t& s) {
    return m_dom.number_float(v, s);
  }
  bool string(typename J::string_t& v) { return m_dom.string(v); }
  bool binary(typename J::binary_t& v) { return m_dom.binary(v); }
  bool key(typename J::string_t& v) { return m_dom.key(v); }
  bool start_object(std::size_t n) { return enter() && m_dom.start_object(n); }
  bool end_object() {
    --m_depth;
    return m_dom.end_object();
  }
  bool start_array(std::size_t n) { return enter() && m_dom.start_array(n); }
  bool end_array() {
    --m_depth;
    return m_dom.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    m_error = e.what();
    return false;
  }

  bool too_deep() const { return m_too_deep; }
  const std::string& error() const { return m_error; }

private:
  bool enter() {
    if (++m_depth > m_max) {
      m_too_deep = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<J> m_dom;
  std::size_t m_max;
  std::size_t m_depth = 0;
  bool m_too_deep = false;
  std::string m_error;
};

} // namespace

template <typename J> Result<J> parse_bounded_json(std::string_view text, std::size_t max_depth) {
  J root;
  BoundedBuilder<J> builder(root, max_depth);
  bool ok = false;
  try {
    ok = J::sax_parse(text.begin(), text.end(), &builder);
  } catch (const typename J::exception& e) { // a value the tree cannot hold (too many elements)
    return make_error(e.what());
  }
  if (builder.too_deep()) {
    return make_error(ErrorKind::nesting_too_deep,
                      "nesting deeper than " + std::to_string(max_depth) + " levels");
  }
  if (!ok) {
    return make_error(builder.error().empty() ? "malformed JSON" : builder.error());
  }
  return root;
}

template Result<Json> parse_bounded_json<Json>(std::string_view, std::size_t);
template Result<nlohmann::json> parse_bounded_json<nlohmann::json>(std::string_view, std::size_t);

} // namespace tessivo::shell::detail
