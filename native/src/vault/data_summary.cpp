/*
 * Reads a board's JSON in one streaming pass, without building a document tree, and keeps a node
 * count, some labels and the transcript's markdown. A stack of levels records what each open
 * container means; arrive sorts a new value by the container it lands in, and close counts a node
 * once its object ends. Repeated keys follow JavaScript's rule that the last one wins, so a
 * field's earlier state is replaced when its key comes again.
 */
#include "data_summary.h"

#include <nlohmann/json.hpp>

namespace tessivo::vault {
namespace {

using Sax = nlohmann::json_sax<nlohmann::json>;

/** Follows the parser's events with a stack of what each open object or array is, and keeps
 *  only the fields the summary reads. */
class SummaryReader final : public Sax {
public:
  explicit SummaryReader(size_t max_labels) : m_max_labels(max_labels) {}

  bool top_is_object() const { return m_top_is_object; }
  // Moves the summary out, so it is called once, after parsing has ended.
  DataSummary take() { return std::move(m_summary); }

  // Scalars are passed on with their JavaScript truthiness: null, false, 0 and "" are false, while
  // "0" is true. Strings also pass a pointer to their text, which lets the receiver move it out.
  bool null() override { return scalar(false, nullptr); }
  bool boolean(bool v) override { return scalar(v, nullptr); }
  bool number_integer(number_integer_t v) override { return scalar(v != 0, nullptr); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(v != 0, nullptr); }
  bool number_float(number_float_t v, const string_t&) override {
    return scalar(v != 0.0, nullptr);
  }
  bool string(string_t& v) override { return scalar(!v.empty(), &v); }
  bool binary(binary_t&) override { return scalar(true, nullptr); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // Keys come only inside an open object, so the stack is not empty. The key stays on its level
  // until the next one replaces it, telling the value that follows which field it is.
  bool key(string_t& k) override {
    m_levels.back().key = k;
    return true;
  }
  // Returning false makes sax_parse fail, so malformed text gives no summary rather than a partial
  // one.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

private:
  // Other marks a container whose contents are ignored. Everything inside it is Other too, so a
  // "nodes" key deeper down is not taken for the top one.
  enum class Role { Other, Top, Nodes, Node, Data, Transcript };
  struct Level {
    Role role;
    std::string key;
  };
  /** The fields of the node being read. */
  struct Node {
    // Whether "id" was a string; an empty one counts as well.
    bool id = false;
    bool data = false;
    bool live = false;
    bool sticker = false;
    bool image = false;
    bool trigger = false;
    bool label_truthy = false;
    bool label_text = false;
    std::string label;
  };

  enum class Shape { Scalar, Object, Array };

  bool scalar(bool truthy, std::string* text) {
    if (!m_levels.empty()) {
      arrive(Shape::Scalar, truthy, text);
    }
    return true; // a document that is one scalar is not an object
  }

  bool open(bool object) {
    Role role = Role::Other;
    if (m_levels.empty()) {
      m_top_is_object = object;
      role = object ? Role::Top : Role::Other;
    } else {
      // Asked before the push, while the parent is still the innermost level.
      role = arrive(object ? Shape::Object : Shape::Array, true, nullptr);
    }
    m_levels.push_back({role, {}});
    return true;
  }

  /** A value starts inside the innermost open object or array: `truthy` as JavaScript has it
   *  (objects and arrays are), `text` when it is a string. Gives the role the value has when it
   *  is an object or an array. */
  Role arrive(Shape shape, bool truthy, std::string* text) {
    const Level& at = m_levels.back();
    switch (at.role) {
    case Role::Top:
      if (at.key == "nodes") {
        restart_nodes();
        return shape == Shape::Array ? Role::Nodes : Role::Other;
      }
      if (at.key == "transcript") {
        m_summary.transcript_object = shape == Shape::Object;
        // A later "transcript" discards the earlier one's markdown, even when the new value is
        // null.
        m_summary.markdown.reset();
        return shape == Shape::Object ? Role::Transcript : Role::Other;
      }
      break;
    case Role::Nodes:
      if (shape == Shape::Object) {
        m_node = Node{};
        return Role::Node;
      }
      break;
    case Role::Node:
      if (at.key == "id") {
        m_node.id = text != nullptr;
      } else if (at.key == "data") {
        start_data(shape == Shape::Object);
        return shape == Shape::Object ? Role::Data : Role::Other;
      }
      break;
    case Role::Data:
      data_field(at.key, truthy, text);
      break;
    case Role::Transcript:
      if (at.key == "markdown") {
        m_summary.markdown = text != nullptr ? std::optional(std::move(*text)) : std::nullopt;
      }
      break;
    case Role::Other:
      break;
    }
    return Role::Other;
  }

  // A node is counted only when it closes because its keys come in any order: "id" may follow
  // "data".
  bool close() {
    const Role role = m_levels.back().role;
    m_levels.pop_back();
    if (role == Role::Node) {
      count_node();
    }
    return true;
  }

  void restart_nodes() {
    m_summary.node_count = 0;
    m_summary.labels.clear();
  }

  // Drops the flags and label an earlier "data" of the same node set, but keeps id, which belongs
  // to the node itself.
  void start_data(bool object) {
    const bool id = m_node.id;
    m_node = Node{};
    m_node.id = id;
    m_node.data = object;
  }

  void data_field(const std::string& key, bool truthy, std::string* text) {
    if (key == "isLive") {
      m_node.live = truthy;
    } else if (key == "isSticker") {
      m_node.sticker = truthy;
    } else if (key == "imageData") {
      m_node.image = truthy;
    } else if (key == "trigger") {
      m_node.trigger = truthy;
    } else if (key == "label") {
      m_node.label_truthy = truthy;
      m_node.label_text = text != nullptr;
      m_node.label = text != nullptr ? std::move(*text) : std::string();
    }
  }

  void count_node() {
    const Node& n = m_node;
    if (!n.id || !n.data || n.live || n.sticker || n.image) {
      return;
    }
    ++m_summary.node_count;
    // A trigger with no string label adds an empty string; a label of 5 with no trigger adds
    // nothing. With max_labels at 5, a sixth qualifying node is still counted but not listed.
    if (m_summary.labels.size() < m_max_labels && (n.trigger || (n.label_text && n.label_truthy))) {
      m_summary.labels.push_back(n.label_text ? n.label : std::string());
    }
  }

  size_t m_max_labels;
  std::vector<Level> m_levels;
  bool m_top_is_object = false;
  Node m_node;
  DataSummary m_summary;
};

} // namespace

std::optional<DataSummary> read_data_summary(std::string_view json, size_t max_labels) {
  SummaryReader reader(max_labels);
  // Valid JSON whose top is an array or a scalar gives nothing too.
  if (!nlohmann::json::sax_parse(json, &reader) || !reader.top_is_object()) {
    return std::nullopt;
  }
  return reader.take();
}

} // namespace tessivo::vault
