#include "model_check.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <ggml.h>

namespace tessivo::whisper {
namespace {

constexpr std::uint32_t k_magic = 0x67676d6c;
constexpr std::int32_t k_quant_version_factor = 1000;
// Bounds far above any published model; they only keep a foreign file from steering the walk.
constexpr std::int32_t k_max_dim = 1 << 20;
constexpr std::int32_t k_max_name = 1024;
constexpr std::uint32_t k_max_token = 1 << 16;

class Reader {
public:
  explicit Reader(const std::filesystem::path& path)
      : m_in(path, std::ios::binary | std::ios::ate), m_size(m_in.tellg()) {
    m_in.seekg(0);
  }
  bool ok() const { return m_in.good() && m_size >= 0; }
  std::int64_t left() { return m_size - static_cast<std::int64_t>(m_in.tellg()); }

  template <class T> bool read(T& value) {
    m_in.read(reinterpret_cast<char*>(&value), sizeof(T));
    return m_in.good();
  }
  bool skip(std::int64_t bytes) {
    if (bytes < 0 || bytes > left()) {
      return false;
    }
    m_in.seekg(bytes, std::ios::cur);
    return m_in.good();
  }

private:
  std::ifstream m_in;
  std::int64_t m_size;
};

bool known_file_type(std::int32_t ftype) {
  const std::int32_t base = ftype % k_quant_version_factor;
  return ftype >= 0 && (base <= 3 || (base >= 7 && base <= 14));
}

bool read_header(Reader& in) {
  std::uint32_t magic = 0;
  std::array<std::int32_t, 11> hparams{};
  if (!in.read(magic) || magic != k_magic) {
    return false;
  }
  for (auto& value : hparams) {
    if (!in.read(value) || value < 0) {
      return false;
    }
  }
  if (!known_file_type(hparams[10])) {
    return false;
  }
  std::int32_t n_mel = 0;
  std::int32_t n_fft = 0;
  if (!in.read(n_mel) || !in.read(n_fft) || n_mel <= 0 || n_fft <= 0 || n_mel > k_max_dim ||
      n_fft > k_max_dim) {
    return false;
  }
  if (!in.skip(std::int64_t{n_mel} * n_fft * 4)) {
    return false;
  }
  std::int32_t n_vocab = 0;
  if (!in.read(n_vocab) || n_vocab < 0 || n_vocab > hparams[0]) {
    return false;
  }
  for (std::int32_t i = 0; i < n_vocab; ++i) {
    std::uint32_t length = 0;
    if (!in.read(length) || length > k_max_token || !in.skip(length)) {
      return false;
    }
  }
  return true;
}

/** One tensor's header and data; false when any of it lies beyond the end. */
bool read_tensor(Reader& in) {
  std::int32_t n_dims = 0;
  std::int32_t name_len = 0;
  std::int32_t ttype = 0;
  if (!in.read(n_dims) || !in.read(name_len) || !in.read(ttype)) {
    return false;
  }
  if (n_dims < 1 || n_dims > 4 || name_len < 1 || name_len > k_max_name || ttype < 0 ||
      ttype >= GGML_TYPE_COUNT) {
    return false;
  }
  const auto type = static_cast<ggml_type>(ttype);
  if (ggml_type_size(type) == 0 || ggml_blck_size(type) <= 0) {
    return false;
  }
  std::array<std::int64_t, 4> ne{1, 1, 1, 1};
  for (std::int32_t i = 0; i < n_dims; ++i) {
    std::int32_t value = 0;
    if (!in.read(value) || value < 1 || value > k_max_dim) {
      return false;
    }
    ne[i] = value;
  }
  if (ne[0] % ggml_blck_size(type) != 0) {
    return false;
  }
  const auto bytes = static_cast<std::int64_t>(ggml_row_size(type, ne[0])) * ne[1] * ne[2] * ne[3];
  return in.skip(name_len) && in.skip(bytes);
}

} // namespace

bool model_file_complete(const std::filesystem::path& path) {
  Reader in(path);
  if (!in.ok() || !read_header(in)) {
    return false;
  }
  std::size_t tensors = 0;
  while (in.left() > 0) {
    if (!read_tensor(in)) {
      return false;
    }
    ++tensors;
  }
  return tensors > 0;
}

} // namespace tessivo::whisper
