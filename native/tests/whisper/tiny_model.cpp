/*
 * Builds a complete whisper.cpp model file in memory, with weights chosen so that the decoder's
 * output is known in advance, and saves it to disk. After checking the options it appends the
 * header, mel filters, vocabulary and tensors to one buffer. Values that matter go into the
 * Writer's map of fixed tensors before the tensor of that name is written; others are small random
 * numbers drawn from the seed. The Vad kind builds a sound detector through encoder and decoder,
 * while Speak and Mute pin the final layer norm. The token embedding then turns the hidden state
 * into logits.
 */
#include "tiny_model.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <ggml.h>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace tessivo::whisper::testing {

namespace {

constexpr int32_t N_VOCAB = 51865; // multilingual, so "ja" is honoured
constexpr int32_t N_TEXT_TOKENS = 50257;
constexpr int32_t N_MELS = 80;
constexpr int32_t N_FFT = 201;
constexpr int32_t SPACE_TOKEN = 220;
// Both ids lie below N_TEXT_TOKENS, so their texts are written to the file's vocabulary and can be
// chosen freely.
constexpr int32_t SPEAK_TOKEN = 50000;
constexpr int32_t SILENT_TOKEN = 50001;
constexpr int32_t EOT_TOKEN = 50257;
// Timestamp k has the id FIRST_TIMESTAMP + k, so the largest k, 1500, gives 51864, the last id of
// the vocabulary.
constexpr int32_t FIRST_TIMESTAMP = 50364;
constexpr float LOGIT_SCALE = 10.0f;

enum TensorType : int32_t { F32 = 0, F16 = 1 };

// Appends values to one string in the host's byte order. The random numbers come from a single
// generator, so adding, removing or fixing a random tensor changes the values of those written
// after it.
class Writer {
public:
  explicit Writer(unsigned seed) : m_rng(seed) {}

  void i32(int32_t v) { raw(&v, sizeof v); }
  void u32(uint32_t v) { raw(&v, sizeof v); }
  void f32(float v) { raw(&v, sizeof v); }
  void bytes(const std::string& s) { m_out.append(s); }

  float random() { return m_dist(m_rng); }

  std::vector<float> random_values(std::size_t n) {
    std::vector<float> v(n);
    for (auto& x : v) {
      x = random();
    }
    return v;
  }

  // The record is the dimension count, name length, type, dimensions, name and then data. ne lists
  // the fastest-varying dimension first, and values must hold exactly the product of ne, which is
  // not checked here.
  void tensor(const std::string& name, const std::vector<int32_t>& ne, TensorType type,
              const std::vector<float>& values) {
    i32(static_cast<int32_t>(ne.size()));
    i32(static_cast<int32_t>(name.size()));
    i32(type);
    for (int32_t d : ne) {
      i32(d);
    }
    bytes(name);
    if (type == F32) {
      raw(values.data(), values.size() * sizeof(float));
    } else {
      std::vector<ggml_fp16_t> half(values.size());
      ggml_fp32_to_fp16_row(values.data(), half.data(), static_cast<int64_t>(values.size()));
      raw(half.data(), half.size() * sizeof(ggml_fp16_t));
    }
  }

  /** Random values unless the tensor's values were fixed beforehand. */
  void random_tensor(const std::string& name, const std::vector<int32_t>& ne, TensorType type) {
    // A fixed entry is found by its exact name and must already have the full size of the tensor;
    // a misspelt key leaves the tensor random without any error.
    if (auto it = fixed.find(name); it != fixed.end()) {
      tensor(name, ne, type, it->second);
      return;
    }
    std::size_t n = 1;
    for (int32_t d : ne) {
      n *= static_cast<std::size_t>(d);
    }
    tensor(name, ne, type, random_values(n));
  }

  // Fill an entry before its tensor is written; later changes have no effect on the output.
  std::map<std::string, std::vector<float>> fixed;

  // Moves the buffer out, so this has to be the last call on the Writer.
  std::string take() { return std::move(m_out); }

private:
  void raw(const void* p, std::size_t n) { m_out.append(static_cast<const char*>(p), n); }

  std::string m_out;
  std::mt19937 m_rng;
  std::uniform_real_distribution<float> m_dist{-0.1f, 0.1f};
};

// Three hiragana per id keep every ordinary token distinct and valid UTF-8.
std::string ordinary_token(int32_t id) {
  // The id is written as three base-83 digits, lowest first, each picking a character from U+3041
  // to U+3093. Id 84 has the digits 1, 1, 0 and becomes U+3042 U+3042 U+3041. 83 cubed is 571787,
  // well above the number of text tokens, so no two ids share a text.
  std::string s;
  for (int i = 0; i < 3; ++i) {
    char32_t c = U'\u3041' + static_cast<char32_t>(id % 83);
    id /= 83;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Writes the tensors of one encoder or decoder block; cross adds the attention over the encoder's
// output that only decoder blocks have. Matrices are stored as F16 and vectors as F32, and the key
// projection has no bias in Whisper.
void block(Writer& w, const std::string& prefix, bool cross, int32_t n) {
  auto attention = [&](const std::string& p) {
    w.random_tensor(p + "_ln.weight", {n}, F32);
    w.random_tensor(p + "_ln.bias", {n}, F32);
    w.random_tensor(p + ".query.weight", {n, n}, F16);
    w.random_tensor(p + ".query.bias", {n}, F32);
    w.random_tensor(p + ".key.weight", {n, n}, F16);
    w.random_tensor(p + ".value.weight", {n, n}, F16);
    w.random_tensor(p + ".value.bias", {n}, F32);
    w.random_tensor(p + ".out.weight", {n, n}, F16);
    w.random_tensor(p + ".out.bias", {n}, F32);
  };
  attention(prefix + "attn");
  if (cross) {
    attention(prefix + "cross_attn");
  }
  w.random_tensor(prefix + "mlp_ln.weight", {n}, F32);
  w.random_tensor(prefix + "mlp_ln.bias", {n}, F32);
  w.random_tensor(prefix + "mlp.0.weight", {n, 4 * n}, F16);
  w.random_tensor(prefix + "mlp.0.bias", {4 * n}, F32);
  w.random_tensor(prefix + "mlp.2.weight", {4 * n, n}, F16);
  w.random_tensor(prefix + "mlp.2.bias", {n}, F32);
}

std::vector<float> zeros(std::size_t n) {
  return std::vector<float>(n, 0.0f);
}

// The audio gate: the decoder's final hidden state becomes LOGIT_SCALE * e0 (speak) when more
// than 2 % of the encoder frames hold sound, LOGIT_SCALE * e1 (mute) when all are digital silence.
void fix_audio_gate(std::map<std::string, std::vector<float>>& fixed, const TinyModelOptions& o) {
  const auto n = static_cast<std::size_t>(o.n_state);
  const auto mels = static_cast<std::size_t>(N_MELS);
  const float gain = 1000.0f;
  const float silence_level = -1.49f; // digital silence gives a log-mel of exactly -1.5

  // conv1, centre tap: channels 0 and 1 carry +-gain * (mean log-mel - silence_level).
  auto conv1 = zeros(3 * mels * n);
  for (std::size_t m = 0; m < mels; ++m) {
    conv1[1 + 3 * (m + mels * 0)] = gain / static_cast<float>(mels);
    conv1[1 + 3 * (m + mels * 1)] = -gain / static_cast<float>(mels);
  }
  auto conv1_bias = zeros(n);
  // For silence channel 0 becomes 1000 * (-1.5 + 1.49) = -10 and channel 1 becomes +10; a frame
  // with a mean above -1.49 gives the opposite signs.
  conv1_bias[0] = -gain * silence_level;
  conv1_bias[1] = gain * silence_level;
  fixed["encoder.conv1.weight"] = conv1;
  fixed["encoder.conv1.bias"] = conv1_bias;

  // conv2 undoes the GELU split: gelu(x) - gelu(-x) = x, and its negation.
  auto conv2 = zeros(3 * n * n);
  // Silence arrives here as about (0, 10) after the first GELU and leaves as (-10, 10). The
  // encoder's second GELU makes that (0, 10) again, so just one of the two channels is high in
  // each clear frame.
  conv2[1 + 3 * (0 + n * 0)] = 1.0f;
  conv2[1 + 3 * (1 + n * 0)] = -1.0f;
  conv2[1 + 3 * (0 + n * 1)] = -1.0f;
  conv2[1 + 3 * (1 + n * 1)] = 1.0f;
  fixed["encoder.conv2.weight"] = conv2;
  fixed["encoder.conv2.bias"] = zeros(n);

  // Encoder blocks pass the frames through; ln_post maps each to a fixed +- pattern.
  fixed["encoder.positional_embedding"] = zeros(n * static_cast<std::size_t>(o.n_audio_ctx));
  for (int layer = 0; layer < o.n_layer; ++layer) {
    const std::string enc = "encoder.blocks." + std::to_string(layer) + ".";
    const std::string dec = "decoder.blocks." + std::to_string(layer) + ".";
    for (const char* t : {"attn.out.weight", "mlp.2.weight"}) {
      // A block adds its output to its input, so zero output weights and biases cancel it whatever
      // its random queries, keys and values are. The first letter tells the n x n attention matrix
      // from the 4n x n one of the MLP.
      fixed[enc + t] = zeros(t[0] == 'a' ? n * n : 4 * n * n);
      fixed[dec + t] = zeros(t[0] == 'a' ? n * n : 4 * n * n);
    }
    for (const char* t : {"attn.out.bias", "mlp.2.bias"}) {
      fixed[enc + t] = zeros(n);
      fixed[dec + t] = zeros(n);
    }
    if (layer > 0) {
      // Later decoder blocks pass the gate's result through unchanged.
      fixed[dec + "cross_attn.out.weight"] = zeros(n * n);
      fixed[dec + "cross_attn.out.bias"] = zeros(n);
    }
  }
  fixed["encoder.ln_post.weight"] = std::vector<float>(n, 1.0f);
  fixed["encoder.ln_post.bias"] = zeros(n);

  // Cross-attention with a zero query averages all frames; its value is (2f - 1) * D plus a
  // bias of 0.96 * D, f being the fraction of sound frames, so its sign says f > 2 %.
  const float root = std::sqrt(static_cast<float>(n - 1));
  const float d = root + 1.0f / root;
  fixed["decoder.blocks.0.cross_attn.query.weight"] = zeros(n * n);
  fixed["decoder.blocks.0.cross_attn.query.bias"] = zeros(n);
  auto value = zeros(n * n);
  value[0 + n * 0] = 1.0f;
  value[1 + n * 0] = -1.0f;
  auto value_bias = zeros(n);
  // The sum is (2f - 0.04) * d: -0.12 for pure silence with n = 8, zero at f = 0.02 and about 5.9
  // when every frame holds sound.
  value_bias[0] = (1.0f - 2.0f * 0.02f) * d;
  fixed["decoder.blocks.0.cross_attn.value.weight"] = value;
  fixed["decoder.blocks.0.cross_attn.value.bias"] = value_bias;
  auto out = zeros(n * n);
  // The large factor makes the result swamp the token and position embeddings already in the
  // hidden state. It must stay below 65504, the largest F16 value, because this matrix is stored
  // as F16.
  out[0 + n * 0] = 10000.0f;
  out[0 + n * 1] = -10000.0f;
  fixed["decoder.blocks.0.cross_attn.out.weight"] = out;
  fixed["decoder.blocks.0.cross_attn.out.bias"] = zeros(n);

  // The final layer norm of (M, -M, ~0, ...) is (+-s, -+s, 0, ...), s = sqrt(n / 2).
  auto ln_weight = zeros(n);
  auto ln_bias = zeros(n);
  // With n = 8, s is 2 and the weight 10 / 4 = 2.5, so the two channels become 5 + 5 = 10 and -5 +
  // 5 = 0, or the reverse for silence.
  ln_weight[0] = ln_weight[1] = LOGIT_SCALE / std::sqrt(2.0f * static_cast<float>(n));
  ln_bias[0] = ln_bias[1] = LOGIT_SCALE / 2.0f;
  fixed["decoder.ln.weight"] = ln_weight;
  fixed["decoder.ln.bias"] = ln_bias;
}

} // namespace

std::string tiny_model_bytes(const TinyModelOptions& options) {
  // whisper.cpp looks up the blank token by the text " ", so a second token with that text would
  // clash with SPACE_TOKEN. A k below 51 could be taken as the opening timestamp, which may be at
  // most 50 steps, or 1 s, by default; one above 1500 has no token.
  if (options.text == " " || options.k < 51 || options.k > 1500) {
    throw std::invalid_argument("tiny model: text must not be \" \" and k must be in 51..1500");
  }
  Writer w(options.seed);
  if (options.n_state < 2 || options.n_head < 1 || options.n_state % options.n_head != 0 ||
      options.n_layer < 1 || options.n_layer == 2 || options.n_audio_ctx < 1 ||
      options.n_text_ctx < 16) {
    throw std::invalid_argument("tiny model: unusable dimensions");
  }
  // The gate must be in place before the first tensor is written, since it fixes encoder weights
  // too.
  if (options.kind == TinyModelKind::Vad) {
    fix_audio_gate(w.fixed, options);
  }
  w.u32(0x67676d6c);
  for (int32_t v :
       {N_VOCAB, options.n_audio_ctx, options.n_state, options.n_head, options.n_layer,
        options.n_text_ctx, options.n_state, options.n_head, options.n_layer, N_MELS, 1}) {
    w.i32(v);
  }

  // Mel filters: triangles over the FFT bins; their exact shape does not matter.
  w.i32(N_MELS);
  w.i32(N_FFT);
  for (int m = 0; m < N_MELS; ++m) {
    // Centres run from bin 0 to bin 200, about 2.53 apart, and each triangle reaches 3 bins to
    // either side, so neighbours overlap and no bin is left out.
    float centre = static_cast<float>(m) * (N_FFT - 1) / (N_MELS - 1);
    for (int f = 0; f < N_FFT; ++f) {
      float d = std::abs(static_cast<float>(f) - centre);
      w.f32(d < 3.0f ? 1.0f - d / 3.0f : 0.0f);
    }
  }

  // Only the text tokens are written; the loader adds the special and timestamp tokens.
  w.i32(N_TEXT_TOKENS);
  for (int32_t id = 0; id < N_TEXT_TOKENS; ++id) {
    std::string token = id == SPACE_TOKEN    ? " "
                        : id == SPEAK_TOKEN  ? options.text
                        : id == SILENT_TOKEN ? ""
                                             : ordinary_token(id);
    w.u32(static_cast<uint32_t>(token.size()));
    w.bytes(token);
  }

  const int32_t n = options.n_state;
  w.random_tensor("encoder.positional_embedding", {n, options.n_audio_ctx}, F32);
  w.random_tensor("encoder.conv1.weight", {3, N_MELS, n}, F16);
  w.random_tensor("encoder.conv1.bias", {1, n}, F32);
  w.random_tensor("encoder.conv2.weight", {3, n, n}, F16);
  w.random_tensor("encoder.conv2.bias", {1, n}, F32);
  w.random_tensor("encoder.ln_post.weight", {n}, F32);
  w.random_tensor("encoder.ln_post.bias", {n}, F32);
  for (int layer = 0; layer < options.n_layer; ++layer) {
    block(w, "encoder.blocks." + std::to_string(layer) + ".", false, n);
  }

  w.random_tensor("decoder.positional_embedding", {n, options.n_text_ctx}, F32);
  for (int layer = 0; layer < options.n_layer; ++layer) {
    block(w, "decoder.blocks." + std::to_string(layer) + ".", true, n);
  }

  // Speak and mute: the final layer norm gives a constant hidden state LOGIT_SCALE * e_c, so the
  // logits are column c of the (tied) token embedding: the text token, then the closing
  // timestamp, then EOT.
  if (options.kind != TinyModelKind::Vad) {
    const int32_t column = options.kind == TinyModelKind::Speak ? 0 : 1;
    auto ln_bias = zeros(static_cast<std::size_t>(n));
    ln_bias[static_cast<std::size_t>(column)] = LOGIT_SCALE;
    w.fixed["decoder.ln.weight"] = zeros(static_cast<std::size_t>(n));
    w.fixed["decoder.ln.bias"] = ln_bias;
  }
  w.random_tensor("decoder.ln.weight", {n}, F32);
  w.random_tensor("decoder.ln.bias", {n}, F32);

  auto embedding = w.random_values(static_cast<std::size_t>(n) * N_VOCAB);
  const int32_t closing = FIRST_TIMESTAMP + options.k;
  for (int32_t token = 0; token < N_VOCAB; ++token) {
    auto row = static_cast<std::size_t>(token) * static_cast<std::size_t>(n);
    // Times LOGIT_SCALE these are 25 for the text, 30 for EOT and 40 for the closing timestamp,
    // against 0 for the rest. The text token therefore wins only while the decoder's rules bar the
    // other two, as at the start of a window; after it the closing timestamp leads.
    auto logit = [&](int32_t text_token) {
      return token == text_token  ? 2.5f
             : token == EOT_TOKEN ? 3.0f
             : token == closing   ? 4.0f
                                  : 0.0f;
    };
    // Column 0 answers a speaking hidden state and column 1 a mute one, whose token has empty
    // text. The remaining columns stay random but meet zeros in the final hidden state.
    embedding[row + 0] = logit(SPEAK_TOKEN);
    embedding[row + 1] = logit(SILENT_TOKEN);
  }
  w.tensor("decoder.token_embedding.weight", {n, N_VOCAB}, F16, embedding);
  return w.take();
}

// Only the shape and text change, so the model still speaks with the default k; names other than
// "base" and "small" throw.
TinyModelOptions real_size_model(const std::string& name, const std::string& text) {
  TinyModelOptions options;
  options.text = text;
  options.n_audio_ctx = 1500;
  options.n_text_ctx = 448;
  if (name == "base") {
    options.n_state = 512;
    options.n_head = 8;
    options.n_layer = 6;
  } else if (name == "small") {
    options.n_state = 768;
    options.n_head = 12;
    options.n_layer = 12;
  } else {
    throw std::invalid_argument("real_size_model: base or small");
  }
  return options;
}

void write_tiny_model(const std::filesystem::path& path, const TinyModelOptions& options) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto bytes = tiny_model_bytes(options);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open stays failed, so this also catches a missing parent folder, which
  // is not created here.
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

} // namespace tessivo::whisper::testing
