// A temporary folder for one test, removed afterwards; canonical, so paths compare as the shell's.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace tessivo::shell::testing {

class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessivo-shell-XXXXXX").string();
    // mkdtemp overwrites the six X's in tmpl and creates the folder, so it needs a writable
    // buffer. It has to run before canonical, which fails on a path that does not exist.
    m_path = std::filesystem::canonical(mkdtemp(tmpl.data()));
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }
  std::string operator/(const std::string& rel) const { return (m_path / rel).string(); }

private:
  std::filesystem::path m_path;
};

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is flushed before the
  // caller reads the file.
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace tessivo::shell::testing
