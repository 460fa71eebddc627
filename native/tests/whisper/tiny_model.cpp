#include "tiny_model.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <ggml.h>
#include <random>
#include <stdexcept>
#include <vector>

namespace tessivo::whisper::testing {

namespace {

constexpr int32_t N_VOCAB = 51865; // multilingual, so "ja" is honoured
constexpr int32_t N_TEXT_TOKENS = 50257;
constexpr int32_t N_AUDIO_CTX = 1500;
constexpr int32_t N_STATE = 8;
constexpr int32_t N_HEAD = 2;
constexpr int32_t N_TEXT_CTX = 32;
constexpr int32_t N_MELS = 80;
constexpr int32_t N_FFT = 201;
constexpr int32_t SPACE_TOKEN = 220;
constexpr int32_t SPEAK_TOKEN = 50000;
constexpr int32_t SILENT_TOKEN = 50001;
constexpr int32_t EOT_TOKEN = 50257;
constexpr int32_t FIRST_TIMESTAMP = 50364;
constexpr float LOGIT_SCALE = 10.0f;

enum TensorType : int32_t { F32 = 0, F16 = 1 };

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

  void tensor(const std::string& name, std::vector<int32_t> ne, TensorType type,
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

  void random_tensor(const std::string& name, std::vector<int32_t> ne, TensorType type) {
    std::size_t n = 1;
    for (int32_t d : ne) {
      n *= static_cast<std::size_t>(d);
    }
    tensor(name, std::move(ne), type, random_values(n));
  }

  std::string take() { return std::move(m_out); }

private:
  void raw(const void* p, std::size_t n) { m_out.append(static_cast<const char*>(p), n); }

  std::string m_out;
  std::mt19937 m_rng;
  std::uniform_real_distribution<float> m_dist{-0.1f, 0.1f};
};

// Three hiragana per id keep every ordinary token distinct and valid UTF-8.
std::string ordinary_token(int32_t id) {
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

void block(Writer& w, const std::string& prefix, bool cross) {
  const int32_t n = N_STATE;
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

} // namespace

std::string tiny_model_bytes(const TinyModelOptions& options) {
  if (options.text == " " || options.k < 51 || options.k > 1500) {
    throw std::invalid_argument("tiny model: text must not be \" \" and k must be in 51..1500");
  }
  Writer w(options.seed);
  w.u32(0x67676d6c);
  for (int32_t v :
       {N_VOCAB, N_AUDIO_CTX, N_STATE, N_HEAD, 1, N_TEXT_CTX, N_STATE, N_HEAD, 1, N_MELS, 1}) {
    w.i32(v);
  }

  // Mel filters: triangles over the FFT bins; their exact shape does not matter.
  w.i32(N_MELS);
  w.i32(N_FFT);
  for (int m = 0; m < N_MELS; ++m) {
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

  const int32_t n = N_STATE;
  w.random_tensor("encoder.positional_embedding", {n, N_AUDIO_CTX}, F32);
  w.random_tensor("encoder.conv1.weight", {3, N_MELS, n}, F16);
  w.random_tensor("encoder.conv1.bias", {1, n}, F32);
  w.random_tensor("encoder.conv2.weight", {3, n, n}, F16);
  w.random_tensor("encoder.conv2.bias", {1, n}, F32);
  w.random_tensor("encoder.ln_post.weight", {n}, F32);
  w.random_tensor("encoder.ln_post.bias", {n}, F32);
  block(w, "encoder.blocks.0.", false);

  w.random_tensor("decoder.positional_embedding", {n, N_TEXT_CTX}, F32);
  block(w, "decoder.blocks.0.", true);

  // The final layer norm gives a constant hidden state LOGIT_SCALE * e_c, so the logits are
  // column c of the (tied) token embedding: the text token, then the closing timestamp, then EOT.
  const int32_t column = options.kind == TinyModelKind::Speak ? 0 : 1;
  std::vector<float> ln_bias(static_cast<std::size_t>(n), 0.0f);
  ln_bias[static_cast<std::size_t>(column)] = LOGIT_SCALE;
  w.tensor("decoder.ln.weight", {n}, F32, std::vector<float>(static_cast<std::size_t>(n), 0.0f));
  w.tensor("decoder.ln.bias", {n}, F32, ln_bias);

  auto embedding = w.random_values(static_cast<std::size_t>(n) * N_VOCAB);
  const int32_t closing = FIRST_TIMESTAMP + options.k;
  for (int32_t token = 0; token < N_VOCAB; ++token) {
    auto row = static_cast<std::size_t>(token) * static_cast<std::size_t>(n);
    auto logit = [&](int32_t text_token) {
      return token == text_token  ? 2.5f
             : token == EOT_TOKEN ? 3.0f
             : token == closing   ? 4.0f
                                  : 0.0f;
    };
    embedding[row + 0] = logit(SPEAK_TOKEN);
    embedding[row + 1] = logit(SILENT_TOKEN);
  }
  w.tensor("decoder.token_embedding.weight", {n, N_VOCAB}, F16, embedding);
  return w.take();
}

void write_tiny_model(const std::filesystem::path& path, const TinyModelOptions& options) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto bytes = tiny_model_bytes(options);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

} // namespace tessivo::whisper::testing
