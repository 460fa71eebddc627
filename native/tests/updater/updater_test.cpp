// The updater end to end below the page: manifest and package from a loopback server, packages
// signed by the real minisign with a key pair made for this run, installed over a stand-in
// program file.
#include "fake_http_server.h"
#include "temp_dir.h"

#include <core/base64.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <plugins/updater/minisign.h>
#include <plugins/updater/updater.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessivo::shell::detail {
namespace {

using http_testing::body_response;
using http_testing::FakeHttpServer;
using http_testing::Framing;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

constexpr const char* k_old_program = "#!/bin/sh\necho old\n";

// Runs a program to its end with its output discarded. The assertion leaves only this helper, so a
// failure is recorded but the calling function carries on.
void run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) {
    // These pointers reach into argv's own strings, so argv must stay unchanged until the child
    // has called execv().
    args.push_back(a.data());
  }
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(args[0], args.data());
    // Reached only when execv() fails. _exit() keeps the forked copy of the test process from
    // running exit handlers or flushing inherited stdio buffers.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // argv[1] tells which step failed: "-G" for making a key, "-S" for signing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[1];
}

struct Key {
  std::string public_b64; // as the configuration holds it
  std::string secret_path;
};

// -W creates the secret key without a password, so neither this call nor the later signing stops
// at a prompt.
Key make_key(const TempDir& dir, const std::string& name) {
  run({MINISIGN_PATH, "-G", "-W", "-p", dir / (name + ".pub"), "-s", dir / (name + ".sec")});
  return {base64_encode(read_text(dir / (name + ".pub"))), dir / (name + ".sec")};
}

/** The .minisig file of `bytes`, Base64-encoded as manifests carry it, with `comment` trusted. */
std::string sign(const TempDir& dir, const Key& key, const std::string& bytes, bool legacy,
                 const std::string& comment = "tessivo release\tversion:0.3.0") {
  // The file and its signature are overwritten by each call, and sit outside "bin", where
  // expect_program_untouched() counts entries.
  const std::string file = dir / "to-sign";
  write_text(file, bytes);
  std::vector<std::string> argv{MINISIGN_PATH,     "-S", "-s",   key.secret_path, "-m", file, "-x",
                                file + ".minisig", "-t", comment};
  if (legacy) {
    // Position 2 puts the flag straight after "-S"; it selects minisign's legacy signature over
    // the bytes themselves instead of over their hash.
    argv.insert(argv.begin() + 2, "-l");
  }
  run(argv);
  return base64_encode(read_text(file + ".minisig"));
}

// A new program of about 629 KB, which the fake server sends in ten pieces of at most 64 KiB.
std::string package_bytes() {
  std::string bytes = "#!/bin/sh\necho new\n";
  for (int i = 0; i < 40000; ++i) {
    bytes += "# padding " + std::to_string(i) + "\n"; // several chunks on the wire
  }
  return bytes;
}

// Every test gets its own folder, server, plugin and key pairs. The usual path is to sign the
// package, publish() a manifest holding that signature, then let check_and_install() run the
// plugin against env(), whose hooks lead back to the fixture's program file and event list.
class UpdaterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Only this key's public half goes into env(); the other one makes signatures that are valid
    // but by a key the updater was not given.
    release = make_key(dir, "release");
    other = make_key(dir, "other");
    write_text(program(), k_old_program);
    ::chmod(program().c_str(), 0755);
  }

  std::filesystem::path program() const { return dir.path() / "bin" / "tessivo"; }

  void publish(const std::string& version, Json entry) {
    Json manifest = {{"version", version},
                     {"notes", "Faster graphs\nFewer crashes"},
                     {"pub_date", "2026-12-01T09:00:00Z"},
                     {"platforms", {{"linux-x86_64", std::move(entry)}}}};
    // Publishing again replaces the manifest, so a loop can list a new release in each pass.
    server.respond("/tessivo/latest.json", body_response(manifest.dump()));
  }

  Json entry(const std::string& signature) const {
    Json e = {{"url", server.url("/tessivo/tessivo-0.3.0")}};
    // An empty signature leaves the field out altogether, which is how the unsigned case is made.
    if (!signature.empty()) {
      e["signature"] = signature;
    }
    return e;
  }

  // Builds a fresh environment per call, so a test can alter its copy without affecting later
  // calls. The target matches the platform key publish() writes.
  UpdaterEnv env() {
    UpdaterEnv e;
    e.config.endpoints = {server.url("/tessivo/latest.json")};
    e.config.public_key = release.public_b64;
    e.current_version = "0.2.1";
    e.target = "linux-x86_64";
    e.program = [this] { return Result<std::filesystem::path>(program()); };
    e.emit = [this](const std::string& event, const Json& payload) {
      EXPECT_EQ(event, k_download_event);
      // Kept in order of arrival, so tests can look at the first and last event and add up those
      // between.
      events.push_back(payload);
    };
    return e;
  }

  /** Checks, then downloads and installs; the failure text when a step fails. */
  Result<Json> check_and_install() {
    // run() wraps its Result in an optional that is empty for an unknown command, so `*found` is
    // the Result and `**found` would be its value.
    auto found = plugin.run("check", Json::object(), env());
    // An error and a null value, meaning nothing newer, both go back as they are, so the caller
    // can tell them apart and no download is tried.
    if (!*found || found->value().is_null()) {
      return std::move(*found);
    }
    // The rid handed out by the check ties this step to the update that was found.
    auto done = plugin.run("download_and_install", {{"rid", found->value()["rid"]}}, env());
    if (!*done) {
      return std::move(*done);
    }
    // Hands back the update the check described, not the outcome of the install, so tests can
    // compare its fields.
    return std::move(found->value());
  }

  void expect_program_untouched() {
    EXPECT_EQ(read_text(program()), k_old_program);
    // No half-written update is left beside the program either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
  }

  TempDir dir;
  FakeHttpServer server;
  Key release, other;
  UpdaterPlugin plugin;
  std::vector<Json> events;

private:
  // Declared for its initializer: it creates "bin" during construction, after `dir` exists and
  // before SetUp() writes the program there.
  bool m_made_bin = std::filesystem::create_directories(dir.path() / "bin");
};

TEST_F(UpdaterTest, InstallsANewerSignedPackageInBothSignatureForms) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    // The first pass has replaced the program, so the old one is put back; otherwise the second
    // pass could succeed without installing anything.
    write_text(program(), k_old_program);
    events.clear();
    const std::string package = package_bytes();
    server.respond("/tessivo/tessivo-0.3.0", body_response(package));
    publish("0.3.0", entry(sign(dir, release, package, legacy)));

    auto update = check_and_install();
    ASSERT_TRUE(update) << update.error();
    EXPECT_EQ(update.value()["version"], "0.3.0");
    EXPECT_EQ(update.value()["currentVersion"], "0.2.1");
    EXPECT_EQ(update.value()["date"], "2026-12-01T09:00:00Z");
    EXPECT_EQ(update.value()["body"], "Faster graphs\nFewer crashes");

    EXPECT_EQ(read_text(program()), package);
    struct stat st {};
    ASSERT_EQ(::stat(program().c_str(), &st), 0);
    // The new file must be executable, with the same mode SetUp() gave the old one.
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // At least one Started, one Progress and one Finished.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "Started");
    EXPECT_EQ(events.front()["data"]["contentLength"], package.size());
    EXPECT_EQ(events.back()["event"], "Finished");
    size_t received = 0;
    for (const auto& e : events) {
      EXPECT_EQ(e["id"], update.value()["rid"]);
      if (e["event"] == "Progress") {
        received += e["data"]["chunkLength"].get<size_t>();
      }
    }
    // The progress lengths are per chunk, not running totals, so their sum must be the package
    // size.
    EXPECT_EQ(received, package.size());
  }
}

TEST_F(UpdaterTest, RefusesPackagesThatDoNotVerifyAndKeepsTheProgram) {
  const std::string package = package_bytes();
  const std::string good = sign(dir, release, package, false);
  // A trusted comment changed after signing breaks the global signature.
  auto minisig = base64_decode(good).value();
  std::string forged_comment = minisig;
  // Both texts are 15 characters long, so a single byte changes, and the signed version still
  // reads 0.3.0. The refusal therefore has to come from the signature, not from the version
  // comparison.
  forged_comment.replace(forged_comment.find("tessivo release"), 15, "tessivo relea5e");
  struct Case {
    const char* name;
    std::string served;
    std::string signature;
    std::string error;
  } cases[] = {
      {"tampered package", package + "x", good, k_signature_failed},
      {"legacy tampered", package.substr(1), sign(dir, release, package, true), k_signature_failed},
      {"another key", package, sign(dir, other, package, false), k_wrong_key},
      {"forged trusted comment", package, base64_encode(forged_comment), k_signature_failed},
      {"unsigned", package, "", "the `signature` field was not set on the updater response"},
      // A validly signed package of another release, listed as this one.
      {"older release", package, sign(dir, release, package, false, "version:0.1.0"),
       "the signed version 0.1.0 is not the release's version 0.3.0"},
      {"newer release", package, sign(dir, release, package, true, "version:0.3.1 x"),
       "the signed version 0.3.1 is not the release's version 0.3.0"},
      {"version as a prefix", package, sign(dir, release, package, false, "version:0.3.0.1"),
       "the signed version 0.3.0.1 is not the release's version 0.3.0"},
      {"no version signed", package, sign(dir, release, package, false, "tessivo 0.3.0"),
       k_unsigned_version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.respond("/tessivo/tessivo-0.3.0", body_response(c.served));
    publish("0.3.0", entry(c.signature));
    auto result = check_and_install();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    // Also guarantees that the next row starts from the old program.
    expect_program_untouched();
  }
}

TEST_F(UpdaterTest, OffersNothingUnlessStrictlyNewer) {
  const std::string package = package_bytes();
  server.respond("/tessivo/tessivo-0.3.0", body_response(package));
  // Against the running 0.2.1 these are the same version, a lower patch, a lower minor version, a
  // pre-release, which ranks below its release, and the same version with a "v" in front.
  for (const char* version : {"0.2.1", "0.2.0", "0.1.9", "0.2.1-rc.1", "v0.2.1"}) {
    SCOPED_TRACE(version);
    // The signed version matches the listed one, so a mismatch between them cannot be what stops
    // the update.
    publish(version, entry(sign(dir, release, package, false, std::string("version:") + version)));
    auto result = check_and_install();
    ASSERT_TRUE(result) << result.error();
    // Having nothing to offer is a success with a null value, not an error.
    EXPECT_TRUE(result.value().is_null());
    expect_program_untouched();
  }
}

TEST_F(UpdaterTest, CheckFailuresCarryTheUpdaterTexts) {
  const std::string missing_platform =
      "the platform `linux-x86_64` was not found in the response `platforms` object";
  // Endpoints are given as paths and become URLs on the row's own server. The rows with a version
  // use 9.0.0, well above 0.2.1, so they cannot end as "nothing newer" instead of the expected
  // error.
  struct Case {
    const char* name;
    std::optional<std::string> manifest; // nothing: the server answers 404
    std::vector<std::string> endpoints;
    std::string error;
  } cases[] = {
      {"no endpoints", std::nullopt, {}, "Updater does not have any endpoints set."},
      {"not found",
       std::nullopt,
       {"/tessivo/latest.json"},
       "Could not fetch a valid release JSON from the remote"},
      {"not json",
       "<html>",
       {"/tessivo/latest.json"},
       "Could not fetch a valid release JSON from the remote"},
      {"no version",
       R"({"platforms":{}})",
       {"/tessivo/latest.json"},
       "Could not fetch a valid release JSON from the remote"},
      {"other platform only",
       R"({"version":"9.0.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
       {"/tessivo/latest.json"},
       missing_platform},
      {"no url",
       R"({"version":"9.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
       {"/tessivo/latest.json"},
       "the `url` field was not set on the updater response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server per row, so no manifest from an earlier row can answer.
    FakeHttpServer site;
    if (c.manifest) {
      site.respond("/tessivo/latest.json", body_response(*c.manifest));
    }
    UpdaterEnv e = env();
    // Drops the fixture's endpoint, leaving only the row's own, or none at all for the first row.
    e.config.endpoints.clear();
    for (const auto& path : c.endpoints) {
      e.config.endpoints.push_back(site.url(path));
    }
    auto result = plugin.check(e);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST_F(UpdaterTest, APackageManagedBuildOffersNothingAndFetchesNothing) {
  // A valid newer release is on offer, so the refusal can only come from the package_managed
  // setting.
  publish("0.3.0", entry(sign(dir, release, package_bytes(), false)));
  UpdaterEnv e = env();
  e.config.package_managed = true;
  auto result = plugin.check(e);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), k_package_managed_updates);
  // The server logs every path it is asked for, 404s included, so an empty log shows that no
  // request reached it.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(plugin.run("download_and_install", {{"rid", 1}}, e).value());
  expect_program_untouched();
}

TEST_F(UpdaterTest, FallsBackToTheNextEndpoint) {
  publish("0.3.0", entry(sign(dir, release, package_bytes(), false)));
  UpdaterEnv e = env();
  // No response is scripted for this path, so the first endpoint answers 404 and the update has to
  // come from the second.
  e.config.endpoints.insert(e.config.endpoints.begin(), server.url("/gone.json"));
  auto result = plugin.check(e);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value()["version"], "0.3.0");
}

TEST_F(UpdaterTest, ReportsAPackageWithoutAnnouncedSize) {
  const std::string package = package_bytes();
  // With until_close no Content-Length is sent, so the size is unknown at the start and Started
  // must carry null. The download is complete when the connection ends.
  server.respond("/tessivo/tessivo-0.3.0", body_response(package, Framing::until_close));
  publish("0.3.0", entry(sign(dir, release, package, false)));
  auto result = check_and_install();
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.front()["data"]["contentLength"].is_null());
  EXPECT_EQ(read_text(program()), package);
}

TEST_F(UpdaterTest, InstallNeedsAVerifiedDownloadAndAWritableFolder) {
  const std::string package = package_bytes();
  server.respond("/tessivo/tessivo-0.3.0", body_response(package));
  publish("0.3.0", entry(sign(dir, release, package, false)));
  auto found = plugin.check(env());
  ASSERT_TRUE(found) << found.error();
  const int rid = found.value()["rid"];

  // The rid is known from the check, but nothing has been downloaded yet, so there is no verified
  // package to install.
  auto early = plugin.install(env(), rid);
  ASSERT_FALSE(early);
  expect_program_untouched();

  ASSERT_TRUE(plugin.download(env(), rid));
  UpdaterEnv nowhere = env();
  // The parent folder "missing" does not exist, so the new program cannot be put in place there.
  nowhere.program = [this] {
    return Result<std::filesystem::path>(dir.path() / "missing" / "tessivo");
  };
  auto failed = plugin.install(nowhere, rid);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Failed to move the new app into place");

  // The failed attempt must not use up the download: the same rid installs now without fetching
  // again.
  ASSERT_TRUE(plugin.install(env(), rid));
  EXPECT_EQ(read_text(program()), package);
}

// An unknown command gives an empty optional, while a known command with a bad handle gives a
// failed Result inside it. The rid 42 was never handed out, since this plugin has made no check.
TEST(UpdaterCommands, RejectsAMissingHandle) {
  UpdaterPlugin plugin;
  UpdaterEnv env;
  EXPECT_FALSE(plugin.run("unknown", Json::object(), env).has_value());
  auto no_rid = plugin.run("download_and_install", Json::object(), env);
  ASSERT_TRUE(no_rid.has_value());
  EXPECT_FALSE(*no_rid);
  auto stale = plugin.run("download", {{"rid", 42}}, env);
  ASSERT_TRUE(stale.has_value());
  EXPECT_FALSE(*stale);
}

} // namespace
} // namespace tessivo::shell::detail
