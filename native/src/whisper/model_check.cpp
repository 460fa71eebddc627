/*
 * Walks a model file from its magic number to its last byte: header, mel filters, vocabulary, then
 * tensors. The header's dimensions decide which tensor names and sizes must follow, held in a map.
 * Each tensor read is struck off that map, so a repeated name is refused like an unknown one, and
 * whatever remains at the end of the file is missing. Weight data is passed over, not kept. The
 * first fault found ends the walk and is returned as text.
 */
#include "model_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <ggml.h>
#include <map>
#include <vector>

namespace tessivo::whisper {
namespace {

constexpr std::uint32_t k_magic = 0x67676d6c;
constexpr std::int32_t k_quant_version_factor = 1000;
constexpr std::int32_t k_max_name = 1024;
// Longer than any token of whisper's vocabulary; a larger one is a damaged length.
constexpr std::uint32_t k_max_token = 4096;
constexpr std::int32_t k_mel_fft = 201;
constexpr std::int32_t k_max_audio_ctx = 1500;
constexpr std::int32_t k_max_text_ctx = 448;
// English-only, multilingual, and large-v3's with its extra language.
constexpr std::array<std::int32_t, 3> k_vocab_sizes = {51864, 51865, 51866};

// The five dimensions are compared together, so a header that mixes values from two known models
// matches neither.
struct Shape {
  std::int32_t state, heads, audio_layers, text_layers, mels;
  bool operator==(const Shape&) const = default;
};

// The published models (distilled ones among them), and the small generated model the test
// suite writes; nothing else is known to load safely.
constexpr std::array<Shape, 13> k_known_shapes = {{
    {384, 6, 4, 4, 80},      // tiny
    {512, 8, 6, 6, 80},      // base
    {768, 12, 12, 12, 80},   // small
    {768, 12, 12, 2, 80},    // distil-small
    {1024, 16, 24, 24, 80},  // medium
    {1024, 16, 24, 2, 80},   // distil-medium
    {1280, 20, 32, 32, 80},  // large, large-v2
    {1280, 20, 32, 2, 80},   // distil-large-v2
    {1280, 20, 32, 32, 128}, // large-v3
    {1280, 20, 32, 4, 128},  // large-v3-turbo
    {1280, 20, 32, 2, 128},  // distil-large-v3
    {8, 2, 1, 1, 80},        // the test suite's generated model
    {2, 1, 1, 1, 80},        // its smallest form
}};

// The fields stand in file order: read_header copies all 44 bytes (eleven 32-bit values) straight
// into this struct, so adding or reordering a field shifts every later read.
struct Hparams {
  std::int32_t n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx,
      n_text_state, n_text_head, n_text_layer, n_mels, ftype;
};

using Dims = std::array<std::int64_t, 4>;

// Keeps its own position: asking the stream for it costs a system call, once per token.
class Reader {
public:
  // Opening at the end makes tellg give the file's size; a failed open gives -1, which ok()
  // refuses. m_size is computed from m_in, so m_in must stay declared before it.
  explicit Reader(const std::filesystem::path& path)
      : m_in(path, std::ios::binary | std::ios::ate), m_size(m_in.tellg()) {
    m_in.seekg(0);
  }
  bool ok() const { return m_in.good() && m_size >= 0; }
  std::int64_t left() const { return m_size - m_pos; }

  // Copies raw bytes in the machine's own byte order, so T must be a plain type whose layout
  // equals the file's.
  template <class T> bool read(T& value) {
    return read_bytes(reinterpret_cast<char*>(&value), sizeof(T));
  }
  // The text is resized before the length is compared with what is left, so callers bound the
  // length first: 1 for a token, k_max_name for a tensor's name.
  bool read_text(std::string& text, std::size_t length) {
    text.resize(length);
    return read_bytes(text.data(), length);
  }
  bool skip(std::int64_t bytes) {
    if (bytes < 0 || bytes > left()) {
      return false;
    }
    // A seek drops the stream's buffer: the vocabulary's many short tokens are read through.
    if (bytes <= static_cast<std::int64_t>(m_scratch.size())) {
      return read_bytes(m_scratch.data(), static_cast<std::size_t>(bytes));
    }
    // A file stream can seek past its end without failing, so the comparison with left() above is
    // what finds a file cut short.
    m_in.seekg(bytes, std::ios::cur);
    m_pos += bytes;
    return m_in.good();
  }

private:
  bool read_bytes(char* out, std::size_t length) {
    if (static_cast<std::int64_t>(length) > left()) {
      return false;
    }
    m_in.read(out, static_cast<std::streamsize>(length));
    m_pos += static_cast<std::int64_t>(length);
    return m_in.good();
  }

  std::ifstream m_in;
  std::int64_t m_size;
  std::int64_t m_pos = 0;
  std::array<char, 4096> m_scratch{};
};

bool known_file_type(std::int32_t ftype) {
  // The thousands carry the quantisation version and the rest the kind: 2007 gives 7, which is
  // accepted, and 2004 gives 4, which is not.
  const std::int32_t base = ftype % k_quant_version_factor;
  // f16 and the quantised kinds; all-f32 files abort in this build's first encode.
  return ftype >= 0 && (base == 1 || base == 2 || base == 3 || (base >= 7 && base <= 14));
}

std::optional<std::string> hparams_fault(const Hparams& h) {
  if (std::find(k_vocab_sizes.begin(), k_vocab_sizes.end(), h.n_vocab) == k_vocab_sizes.end()) {
    return "unknown vocabulary size " + std::to_string(h.n_vocab);
  }
  // Shape has one width and one head count, taken from the audio side; the text side must equal
  // them, which the next test checks separately.
  const Shape shape{h.n_audio_state, h.n_audio_head, h.n_audio_layer, h.n_text_layer, h.n_mels};
  if (h.n_text_state != h.n_audio_state || h.n_text_head != h.n_audio_head ||
      std::find(k_known_shapes.begin(), k_known_shapes.end(), shape) == k_known_shapes.end()) {
    return "the header's dimensions match no known model";
  }
  if (h.n_audio_ctx < 1 || h.n_audio_ctx > k_max_audio_ctx || h.n_text_ctx < 1 ||
      h.n_text_ctx > k_max_text_ctx) {
    return "the header's context lengths are out of range";
  }
  if (!known_file_type(h.ftype)) {
    return "unknown weight type " + std::to_string(h.ftype);
  }
  return std::nullopt;
}

std::optional<std::string> read_header(Reader& in, Hparams& h) {
  std::uint32_t magic = 0;
  if (!in.read(magic) || magic != k_magic) {
    return "not a whisper model file";
  }
  if (!in.read(h)) {
    return "the header is cut short";
  }
  // Checked before anything else is read, since the filter count, the vocabulary limit and the
  // tensor map all rest on these values.
  if (auto fault = hparams_fault(h)) {
    return fault;
  }
  std::int32_t n_mel = 0;
  std::int32_t n_fft = 0;
  if (!in.read(n_mel) || !in.read(n_fft)) {
    return "the mel filters are cut short";
  }
  if (n_mel != h.n_mels || n_fft != k_mel_fft) {
    return "the mel filters do not match the header";
  }
  // Four bytes a value: 80 filters of 201 make 64320 bytes.
  if (!in.skip(std::int64_t{n_mel} * n_fft * 4)) {
    return "the mel filters are cut short";
  }
  std::int32_t n_tokens = 0;
  // Fewer tokens than n_vocab are accepted; none, or more, are not.
  if (!in.read(n_tokens) || n_tokens < 1 || n_tokens > h.n_vocab) {
    return "the vocabulary's size does not match the header";
  }
  bool has_space = false;
  std::string token;
  for (std::int32_t i = 0; i < n_tokens; ++i) {
    std::uint32_t length = 0;
    if (!in.read(length) || length > k_max_token) {
      return "the vocabulary is damaged";
    }
    // whisper.cpp looks the single space up in every run and ends the program without it.
    if (length == 1) {
      if (!in.read_text(token, 1)) {
        return "the vocabulary is cut short";
      }
      has_space = has_space || token == " ";
    } else if (!in.skip(length)) {
      return "the vocabulary is cut short";
    }
  }
  if (!has_space) {
    return "the vocabulary lacks the space token";
  }
  return std::nullopt;
}

/** Every tensor whisper.cpp reads for these dimensions, with its size (ggml order, padded). */
std::map<std::string, Dims> expected_tensors(const Hparams& h) {
  const std::int64_t n = h.n_audio_state;
  std::map<std::string, Dims> t;
  // Adds one layer's tensors: 15 for an encoder block, 24 for a decoder block, whose cross
  // attention brings 9 more. With the 11 tensors outside the blocks, the tiny shape (4 and 4
  // layers) expects 11 + 60 + 96 = 167.
  const auto block = [&](const std::string& prefix, bool cross) {
    const std::vector<std::string> attentions =
        cross ? std::vector<std::string>{"attn", "cross_attn"} : std::vector<std::string>{"attn"};
    for (const auto& attn : attentions) {
      t[prefix + attn + "_ln.weight"] = {n, 1, 1, 1};
      t[prefix + attn + "_ln.bias"] = {n, 1, 1, 1};
      for (const char* part : {".query", ".key", ".value", ".out"}) {
        t[prefix + attn + part + ".weight"] = {n, n, 1, 1};
        // The key projection has no bias; expecting one would report sound models as incomplete.
        if (std::string(part) != ".key") {
          t[prefix + attn + part + ".bias"] = {n, 1, 1, 1};
        }
      }
    }
    t[prefix + "mlp_ln.weight"] = {n, 1, 1, 1};
    t[prefix + "mlp_ln.bias"] = {n, 1, 1, 1};
    t[prefix + "mlp.0.weight"] = {n, 4 * n, 1, 1};
    t[prefix + "mlp.0.bias"] = {4 * n, 1, 1, 1};
    t[prefix + "mlp.2.weight"] = {4 * n, n, 1, 1};
    t[prefix + "mlp.2.bias"] = {n, 1, 1, 1};
  };
  t["encoder.positional_embedding"] = {n, h.n_audio_ctx, 1, 1};
  t["encoder.conv1.weight"] = {3, h.n_mels, n, 1};
  t["encoder.conv1.bias"] = {1, n, 1, 1};
  t["encoder.conv2.weight"] = {3, n, n, 1};
  t["encoder.conv2.bias"] = {1, n, 1, 1};
  t["encoder.ln_post.weight"] = {n, 1, 1, 1};
  t["encoder.ln_post.bias"] = {n, 1, 1, 1};
  for (std::int32_t i = 0; i < h.n_audio_layer; ++i) {
    block("encoder.blocks." + std::to_string(i) + ".", false);
  }
  t["decoder.positional_embedding"] = {n, h.n_text_ctx, 1, 1};
  t["decoder.token_embedding.weight"] = {n, h.n_vocab, 1, 1};
  t["decoder.ln.weight"] = {n, 1, 1, 1};
  t["decoder.ln.bias"] = {n, 1, 1, 1};
  for (std::int32_t i = 0; i < h.n_text_layer; ++i) {
    block("decoder.blocks." + std::to_string(i) + ".", true);
  }
  return t;
}

/** One tensor's header and data, checked against what the dimensions expect. */
std::optional<std::string> read_tensor(Reader& in, std::map<std::string, Dims>& expected) {
  std::int32_t n_dims = 0;
  std::int32_t name_len = 0;
  std::int32_t ttype = 0;
  if (!in.read(n_dims) || !in.read(name_len) || !in.read(ttype)) {
    return "a tensor is cut short";
  }
  // The type must be in range before ggml is asked about it, and n_dims must not exceed the four
  // slots of Dims, which the loop below fills.
  if (n_dims < 1 || n_dims > 4 || name_len < 1 || name_len > k_max_name || ttype < 0 ||
      ttype >= GGML_TYPE_COUNT) {
    return "a tensor's header is damaged";
  }
  const auto type = static_cast<ggml_type>(ttype);
  // Type numbers that ggml no longer uses have a zero size; a zero block size would also make the
  // remainder below divide by zero.
  if (ggml_type_size(type) == 0 || ggml_blck_size(type) <= 0) {
    return "a tensor has an unknown type";
  }
  // Dimensions the file doesn't list stay 1, the same padding expected_tensors uses, so the two
  // arrays compare directly.
  Dims ne{1, 1, 1, 1};
  for (std::int32_t i = 0; i < n_dims; ++i) {
    std::int32_t value = 0;
    if (!in.read(value)) {
      return "a tensor is cut short";
    }
    ne[static_cast<std::size_t>(i)] = value;
  }
  std::string name;
  if (!in.read_text(name, static_cast<std::size_t>(name_len))) {
    return "a tensor is cut short";
  }
  const auto wanted = expected.find(name);
  if (wanted == expected.end()) {
    return "unexpected or repeated tensor " + name;
  }
  // A row must fill whole blocks: with blocks of 32, a first dimension of 384 gives 12 blocks,
  // while 3 is refused.
  if (wanted->second != ne || ne[0] % ggml_blck_size(type) != 0) {
    return "tensor " + name + " has the wrong size";
  }
  // Striking the name off makes a second tensor of that name fail the lookup above.
  expected.erase(wanted);
  // The dimensions already equal the expected ones, so the product stays bounded. For f16, {384,
  // 51865} gives rows of 768 bytes and 39832320 bytes in all.
  const auto bytes = static_cast<std::int64_t>(ggml_row_size(type, ne[0])) * ne[1] * ne[2] * ne[3];
  if (!in.skip(bytes)) {
    return "tensor " + name + " is cut short";
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> model_file_fault(const std::filesystem::path& path) {
  Reader in(path);
  if (!in.ok()) {
    return "the file cannot be read";
  }
  Hparams h{};
  if (auto fault = read_header(in, h)) {
    return fault;
  }
  auto expected = expected_tensors(h);
  // Stops only when no byte is left: anything after the last tensor is read as another tensor and
  // refused.
  while (in.left() > 0) {
    if (auto fault = read_tensor(in, expected)) {
      return fault;
    }
  }
  // The map is sorted, so of several missing tensors the first by name is reported.
  if (!expected.empty()) {
    return "tensor " + expected.begin()->first + " is missing";
  }
  return std::nullopt;
}

} // namespace tessivo::whisper
