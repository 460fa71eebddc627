// Damaged model files never reach whisper.cpp: each one reads as damaged in the status and is
// refused by both ways of loading it, with the reason; the test process living through the
// table is the proof that none of them aborts, crashes or hangs.
#include "loaded_model.h"
#include "model_check.h"
#include "model_status.h"
#include "test_support.h"
#include "tiny_model.h"
#include "transcription.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace tessivo::whisper {
namespace {

using testing::noise;
using testing::TempDir;
using testing::tiny_model_bytes;
using testing::TinyModelKind;
using testing::write_file;

// Offsets in the legacy ggml layout: magic, 11 header values, the mel filters' two sizes and
// 80 x 201 floats, then the vocabulary's count and its first token's length.
constexpr std::size_t header_value(int index) {
  // Index 0 sits at byte 4, just after the magic, and index 10 at byte 44, so the header ends at
  // byte 48, where the mel filters' sizes begin.
  return 4 + 4 * static_cast<std::size_t>(index);
}
// The filters' two sizes end at byte 56 and their floats take 64,320 bytes, which puts the token
// count at 64,376 and the first token's length at 64,380. Those two offsets hold only for files
// with 80 x 201 filters.
constexpr std::size_t k_n_vocab = header_value(0), k_n_audio_ctx = header_value(1),
                      k_n_audio_state = header_value(2), k_n_audio_layer = header_value(4),
                      k_n_text_state = header_value(6), k_n_mels = header_value(9),
                      k_ftype = header_value(10), k_filter_mels = 48,
                      k_token_count = 56 + 80 * 201 * 4, k_first_token = k_token_count + 4;

// The string is taken by value, so the caller's whole model stays intact and the file keeps its
// length. The copy goes through memcpy because the offset need not be aligned for an int.
std::string with_int(std::string bytes, std::size_t offset, std::int32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
  return bytes;
}

// As many bytes are replaced as the new name has, so nothing behind it moves. The name must occur
// in the bytes: a failed find would make replace throw.
std::string with_name(std::string bytes, const std::string& name, const std::string& other) {
  bytes.replace(bytes.find(name), other.size(), other);
  return bytes;
}

/** The length field just before a one-dimensional tensor's name is its size. */
std::string with_size_of(const std::string& bytes, const std::string& name, std::int32_t size) {
  // Only the declared size changes; the tensor's data stays as it was, so the two no longer agree.
  return with_int(bytes, bytes.find(name) - 4, size);
}

// One broken file: what labels it in a failing test's trace, and fault is a fragment the reported
// reason must contain, not the full text.
struct Damaged {
  const char* what;
  std::string bytes;
  const char* fault;
};

// Every damaged model is derived from one valid file, so a refusal can be traced to the change
// made here and not to some other flaw.
std::vector<Damaged> damaged_files() {
  const std::string whole = tiny_model_bytes({});
  // Both widths are set together so that they still agree with each other, which leaves the size
  // itself as the thing to refuse.
  const auto both_states = [&](std::int32_t n) {
    return with_int(with_int(whole, k_n_audio_state, n), k_n_text_state, n);
  };
  // The cuts are placed by the offsets above: byte 30 is inside the 48-byte header, and byte
  // 100,000 is past the token count at 64,376. The GGUF entry passes its length of 8, since its
  // zero bytes would otherwise end the string early.
  return {
      {"empty", "", "not a whisper model file"},
      {"a text file", "just some text, not ggml\n", "not a whisper model file"},
      {"gguf", std::string("GGUF\x03\x00\x00\x00", 8), "not a whisper model file"},
      {"cut at 30 bytes", whole.substr(0, 30), "the header is cut short"},
      {"cut at 100 kB", whole.substr(0, 100'000), "the vocabulary is cut short"},
      {"cut in the last tensor", whole.substr(0, whole.size() - 1), "is cut short"},
      {"cut after the encoder", whole.substr(0, whole.find("decoder.positional_embedding") + 100),
       "is cut short"},
      {"absurd state size", both_states(1 << 20), "match no known model"},
      {"absurd audio context", with_int(whole, k_n_audio_ctx, 1 << 30), "out of range"},
      {"negative layer count", with_int(whole, k_n_audio_layer, -1), "match no known model"},
      {"unknown vocabulary size", with_int(whole, k_n_vocab, 7), "unknown vocabulary size"},
      {"unknown type", with_int(whole, k_ftype, 99), "unknown weight type 99"},
      {"all f32, which this build cannot encode", with_int(whole, k_ftype, 0),
       "unknown weight type 0"},
      {"128 mel bands in the header", with_int(whole, k_n_mels, 128), "match no known model"},
      {"128 mel filters for 80 bands", with_int(whole, k_filter_mels, 128),
       "the mel filters do not match the header"},
      {"more tokens than the header", with_int(whole, k_token_count, 60'000),
       "the vocabulary's size does not match the header"},
      {"huge token length", with_int(whole, k_first_token, 0x7fffffff),
       "the vocabulary is damaged"},
      {"a tensor of the wrong size", with_size_of(whole, "decoder.ln.bias", 9),
       "tensor decoder.ln.bias has the wrong size"},
      {"an unknown tensor", with_name(whole, "decoder.ln.bias", "decoder.ln.biaz"),
       "unexpected or repeated tensor decoder.ln.biaz"},
      {"trailing garbage", whole + "xyz", "a tensor is cut short"},
  };
}

TEST(ModelCheck, DamagedFilesAreDamagedInTheStatusAndRefusedWithTheReason) {
  TempDir dir;
  // Each case overwrites the same path, so the file name stays a valid one for the small model and
  // only the content differs.
  for (const auto& [what, bytes, fault] : damaged_files()) {
    SCOPED_TRACE(what);
    auto path = dir.path() / "ggml-small.bin";
    write_file(path, bytes);
    auto found = model_file_fault(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_NE(found->find(fault), std::string::npos) << *found;

    // A damaged file still counts as existing; only loadable and the message tell it apart from a
    // usable one.
    auto status = model_status(path, "small");
    EXPECT_EQ(status["exists"], true);
    EXPECT_EQ(status["loadable"], false);
    EXPECT_EQ(status["message"], "Whisper small model file is damaged");

    // The refusal embeds the full reason the direct check gave, so the check and both loading
    // paths must agree word for word.
    const std::string refusal = "Failed to load Whisper model (" + path.string() +
                                "): the model file is damaged (" + *found + ")";
    auto transcribed = transcribe_file(path, noise(1.0));
    ASSERT_FALSE(transcribed);
    EXPECT_EQ(transcribed.error(), refusal);
    auto loaded = LoadedModel::load(path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), refusal);
  }
}

// The counterpart to the table of damaged files: a check that refused everything would pass that
// one, and fails here.
TEST(ModelCheck, SoundFilesOfEveryGeneratedKindAndARealShapePass) {
  TempDir dir;
  // The list covers the default model, the two other kinds used here and a narrow one with a state
  // of 2 and a single head, so that small dimensions alone are not taken for damage.
  const std::vector<testing::TinyModelOptions> sound = {
      {}, {.kind = TinyModelKind::Mute}, {.kind = TinyModelKind::Vad}, {.n_state = 2, .n_head = 1}};
  for (const auto& options : sound) {
    auto path = dir.path() / "ggml-small.bin";
    write_file(path, tiny_model_bytes(options));
    EXPECT_EQ(model_file_fault(path), std::nullopt) << options.n_state;
  }
  // base's dimensions, with the short contexts the generator allows, to keep the file small.
  auto base = testing::real_size_model("base");
  base.n_audio_ctx = 8;
  base.n_text_ctx = 16;
  auto path = dir.path() / "ggml-base.bin";
  write_file(path, tiny_model_bytes(base));
  EXPECT_EQ(model_file_fault(path), std::nullopt);
}

} // namespace
} // namespace tessivo::whisper
