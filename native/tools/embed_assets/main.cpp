// embed_assets DIST_DIR OUTPUT_CPP
// Compresses every file of the front end's build output into the asset table source, with the
// CSP hashes of every script file and of each page's inline scripts. The output is rewritten
// only when it changes, so an unchanged front end does not recompile the program.
#include "asset_source_writer.h"
#include "inline_scripts.h"
#include "script_hash.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sodium.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace tessivo::embed;

namespace {

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::ostringstream ss;
  // An empty file makes this insertion set failbit on ss, but str() still returns an empty string.
  ss << in.rdbuf();
  return ss.str();
}

bool ends_with(std::string_view s, std::string_view suffix) {
  // The size test must come first: for a shorter s the unsigned subtraction would wrap and substr
  // would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

int run(const fs::path& dist, const fs::path& output) {
  if (!fs::is_regular_file(dist / "index.html")) {
    std::cerr << "embed_assets: " << (dist / "index.html").string()
              << " is missing; build the front end first\n";
    return 1;
  }
  std::vector<std::pair<std::string, fs::path>> found;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) {
      // generic_string() gives forward slashes on every platform, so dist/assets/app.js becomes
      // the key "/assets/app.js".
      found.emplace_back("/" + fs::relative(entry.path(), dist).generic_string(), entry.path());
    }
  }
  // Directory iteration order is unspecified. Sorting by key meets the precondition of
  // write_asset_source and keeps the output identical for identical input, which the comparison
  // with the old file relies on.
  std::sort(found.begin(), found.end());

  std::vector<EmbeddedFile> files;
  std::vector<std::string> script_hashes;
  std::vector<PageHashes> pages;
  for (const auto& [key, path] : found) {
    std::string bytes = read_all(path);
    if (ends_with(key, ".js")) {
      // Hashes are taken from the uncompressed bytes, since the browser checks the script after
      // decoding it.
      script_hashes.push_back(csp_sha256_source(bytes));
    } else if (ends_with(key, ".html")) {
      PageHashes page{key, {}};
      for (const auto& body : inline_script_bodies(bytes)) {
        page.hashes.push_back(csp_sha256_source(body));
      }
      pages.push_back(std::move(page));
    }
    files.push_back({key, brotli_compress(bytes)});
  }

  std::string source = write_asset_source(files, script_hashes, pages);
  std::error_code ec;
  // A failed existence check counts as absent, so the file is simply written again.
  if (fs::exists(output, ec) && read_all(output) == source) {
    return 0;
  }
  // The error is ignored here: a bare file name has an empty parent path, and a folder that really
  // could not be made shows up as a failed write below.
  fs::create_directories(output.parent_path(), ec);
  // The source goes to a neighbouring temporary file first, so a failed write leaves the old
  // output untouched. The inner block closes the stream before the rename.
  fs::path temp = output;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << source;
    // Flushing before the test brings out late write errors; a failed open is caught here as well.
    if (!out.flush()) {
      std::cerr << "embed_assets: cannot write " << temp.string() << "\n";
      return 1;
    }
  }
  fs::rename(temp, output);
  std::cout << "embed_assets: " << files.size() << " files, " << script_hashes.size()
            << " scripts\n";
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets DIST_DIR OUTPUT_CPP\n";
    return 2;
  }
  // sodium_init returns 1 when the library is already initialised, so only negative values are
  // failures.
  if (sodium_init() < 0) {
    std::cerr << "embed_assets: libsodium failed to initialise\n";
    return 1;
  }
  try {
    return run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << "\n";
    return 1;
  }
}
