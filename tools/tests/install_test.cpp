#include "tools/install/installers.h"

#include "core/runtime.h"
#include "engine/download.h"
#include "testing/child_process.h"
#include "engine/files/state.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "tools/process/tool_process.h"
#include "tools/registry/registry.h"
#include "tools/tests/tool_fixtures.h"
#include "tools/update/signature.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tools_fixture::ArchiveEntry;
using tools_update::ToolUpdateError;

// A release service on a local nginx: release answers, checksum lists, signatures and files.
class FakeReleases : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fixture::make_temp_folder("tools-install");
    sources_.ytdlp_latest = nginx_.url("/ytdlp/latest");
    sources_.gallery_dl_latest = nginx_.url("/gallery/latest");
    sources_.ffmpeg_releases = nginx_.url("/ffmpeg/releases");
    sources_.ytdlp_key = tools_update::verifier_for_key(publisher_.public_key());
    sources_.gallery_dl_key = tools_update::verifier_for_key(publisher_.public_key());
    sources_.system_programs = fs::path();
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path tools() const { return root_ / "tools"; }
  void put(const std::string& path, const std::string& bytes) {
    fs::create_directories((nginx_.root() / path).parent_path());
    fixture::write_text_file(nginx_.root() / path, bytes);
  }
  nlohmann::json asset(const std::string& name, const std::string& digest = {}) {
    nlohmann::json a = {{"name", name}, {"browser_download_url", nginx_.url("/dl/" + name)}};
    if (!digest.empty()) a["digest"] = digest;
    return a;
  }

  static std::string ytdlp_zip(const std::string& version, std::vector<ArchiveEntry> extra = {}) {
    std::vector<ArchiveEntry> entries = {{"yt-dlp_linux", "#!/bin/sh\necho " + version + "\n", 0755},
                                         {"_internal/", "", 0755, true},
                                         {"_internal/base_library.zip", "library"}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return tools_fixture::make_archive("zip", entries);
  }

  struct YtDlpRelease {
    std::string tag;
    std::string archive;
    std::string list{};            // empty: made from the archive
    std::string signature{};       // empty: signed by the publisher
    bool with_signature = true;
    std::string served_archive{};  // empty: the archive itself
  };
  void publish_ytdlp(YtDlpRelease r) {
    if (r.list.empty()) r.list = "0000  other\n" + tools_fixture::sha256_hex(r.archive) + " *yt-dlp_linux.zip\n";
    if (r.signature.empty()) r.signature = publisher_.sign(r.list);
    nlohmann::json assets = nlohmann::json::array({asset("yt-dlp_linux.zip"), asset("SHA2-256SUMS")});
    if (r.with_signature) assets.push_back(asset("SHA2-256SUMS.sig"));
    put("ytdlp/latest", nlohmann::json({{"tag_name", r.tag}, {"assets", assets}}).dump());
    put("dl/yt-dlp_linux.zip", r.served_archive.empty() ? r.archive : r.served_archive);
    put("dl/SHA2-256SUMS", r.list);
    put("dl/SHA2-256SUMS.sig", r.signature);
  }

  template <class Task>
  tools_install::InstallResult run(Task task) {
    rt::Runtime runtime(rt::Runtime::Options{.workers = 2, .blocking_threads = 4});
    const auto options = tools_update::http_options(download::default_options());
    auto outcome = rt::block_on(runtime, task(runtime, options));
    runtime.shutdown();
    return outcome.value();
  }
  tools_install::InstallResult install_ytdlp() {
    return run([&](rt::Runtime& runtime, const download::DownloadOptions& options) {
      return tools_install::install_ytdlp(runtime, tools(), options, &progress_, sources_);
    });
  }
  tools_install::InstallResult install_gallery_dl() {
    return run([&](rt::Runtime& runtime, const download::DownloadOptions& options) {
      return tools_install::install_gallery_dl(runtime, tools(), options, sources_);
    });
  }
  tools_install::InstallResult install_ffmpeg() {
    return run([&](rt::Runtime& runtime, const download::DownloadOptions& options) {
      return tools_install::install_ffmpeg(runtime, tools(), options, &progress_, sources_);
    });
  }

  static std::string run_program(const fs::path& exe, const std::string& arg = "--version") {
    auto out = proc::run_captured(proc::Command{.program = exe, .args = {arg}}, "tool", 10s);
    return out ? *out : "failed: " + proc::describe(out.error());
  }
  // Everything in the tool folder but the lock file.
  std::vector<std::string> left_in(const std::string& tool) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tools() / tool, ec)) {
      if (e.path().filename() != ".install.lock") out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fixture::NginxServer nginx_;
  tools_fixture::Signer publisher_{"publisher"};
  tools_install::ReleaseSources sources_;
  tools_update::ToolProgress progress_;
  fs::path root_;
};

TEST_F(FakeReleases, YtDlpInstallsVerifiedRunsAndStaysCurrent) {
  const auto archive = ytdlp_zip("2025.01.15");
  publish_ytdlp({.tag = "2025.01.15", .archive = archive});
  const auto installed = install_ytdlp();
  ASSERT_TRUE(installed) << tools_update::describe_error(installed.error());
  EXPECT_EQ(installed->version, "2025.01.15");
  EXPECT_EQ(installed->exe, tools() / "yt-dlp" / "2025.01.15" / "yt-dlp_linux");
  EXPECT_EQ(run_program(installed->exe), "2025.01.15\n");
  EXPECT_EQ(tools::installed_ytdlp(tools()), installed);
  EXPECT_EQ(progress_.done.load(), archive.size());
  EXPECT_EQ(left_in("yt-dlp"), (std::vector<std::string>{"2025.01.15", "current.json"}));

  // Already current: only the release answer is asked for.
  fs::remove(nginx_.root() / "dl" / "yt-dlp_linux.zip");
  EXPECT_EQ(install_ytdlp(), installed);
  // A copy without its `_internal` folder is installed again from the same release.
  put("dl/yt-dlp_linux.zip", archive);
  fs::remove_all(installed->exe.parent_path() / "_internal");
  EXPECT_EQ(install_ytdlp(), installed);
  EXPECT_TRUE(fs::is_directory(installed->exe.parent_path() / "_internal"));
}

TEST_F(FakeReleases, YtDlpRefusesWhatDoesNotCheckOutAndLeavesTheInstalledCopy) {
  publish_ytdlp({.tag = "2025.01.15", .archive = ytdlp_zip("2025.01.15")});
  const auto first = install_ytdlp();
  ASSERT_TRUE(first) << tools_update::describe_error(first.error());

  const tools_fixture::Signer stranger("stranger");
  const auto next = ytdlp_zip("2025.02.01");
  const auto good_list = tools_fixture::sha256_hex(next) + "  yt-dlp_linux.zip\n";
  const std::tuple<const char*, YtDlpRelease, std::string> cases[] = {
      {"changed list", {.tag = "2025.02.01", .archive = next, .list = good_list + "\n", .signature = publisher_.sign(good_list)},
       "the release's checksum list is not signed by its publisher's key"},
      {"another key", {.tag = "2025.02.01", .archive = next, .list = good_list, .signature = stranger.sign(good_list)},
       "the release's checksum list is not signed by its publisher's key"},
      {"missing signature", {.tag = "2025.02.01", .archive = next, .with_signature = false},
       "the release has no SHA2-256SUMS.sig"},
      {"no line for the archive", {.tag = "2025.02.01", .archive = next, .list = std::string(64, 'a') + "  other.zip\n"},
       "the release has no checksum for yt-dlp_linux.zip"},
      {"truncated archive", {.tag = "2025.02.01", .archive = next, .served_archive = next.substr(0, next.size() / 2)},
       "the downloaded program doesn't match its signed checksum"},
      {"escaping entry", {.tag = "2025.02.01", .archive = ytdlp_zip("2025.02.01", {{"../../escaped", "x"}})},
       "unexpected release data: unsafe name in the archive"},
      // Each link stays inside on paper; followed one after the other they lead two levels up.
      {"entry through a chain of links",
       {.tag = "2025.02.01",
        .archive = ytdlp_zip("2025.02.01", {{"_internal/a/b/c/", "", 0755, true},
                                            {"_internal/a/b/c/up", "", 0, false, "../.."},
                                            {"_internal/a/b/c/up/up2", "", 0, false, "../../.."},
                                            {"_internal/a/b/c/up/up2/up3", "", 0, false, ".."},
                                            {"_internal/a/b/c/up/up2/up3/escaped", "x"}})},
       "unexpected release data: unsafe name in the archive"},
      {"tag with a slash", {.tag = "2026.1/x", .archive = next}, "unexpected release data: version \"2026.1/x\""},
  };
  for (const auto& [name, release, want] : cases) {
    publish_ytdlp(release);
    const auto got = install_ytdlp();
    EXPECT_FALSE(fs::exists(tools() / "escaped")) << name;
    ASSERT_FALSE(got) << name;
    EXPECT_EQ(tools_update::describe_error(got.error()), want) << name;
    EXPECT_EQ(tools::installed_ytdlp(tools()), *first) << name;
    EXPECT_EQ(left_in("yt-dlp"), (std::vector<std::string>{"2025.01.15", "current.json"})) << name;
  }
}

TEST_F(FakeReleases, YtDlpKeepsOnlyTheLinksThatStayInItsFolder) {
  const auto archive = ytdlp_zip("2025.01.15", {{"_internal/lib/", "", 0755, true},
                                                {"_internal/lib/libx.so", "library"},
                                                {"_internal/libx.so", "", 0, false, "lib/libx.so"},
                                                {"_internal/a/b/c/up", "", 0, false, "../.."},
                                                // Inside on paper, but "up" already climbed two levels.
                                                {"_internal/out", "", 0, false, "a/b/c/up/../../.."},
                                                {"_internal/root", "", 0, false, "/"},
                                                {"_internal/gone", "", 0, false, "lib/missing.so"}});
  publish_ytdlp({.tag = "2025.01.15", .archive = archive});
  const auto installed = install_ytdlp();
  ASSERT_TRUE(installed) << tools_update::describe_error(installed.error());
  EXPECT_EQ(run_program(installed->exe), "2025.01.15\n");
  const fs::path internal = installed->exe.parent_path() / "_internal";
  EXPECT_EQ(fs::read_symlink(internal / "libx.so"), "lib/libx.so");
  EXPECT_EQ(fixture::read_text_file(internal / "libx.so"), "library");
  EXPECT_EQ(fs::canonical(internal / "a" / "b" / "c" / "up"), fs::canonical(internal / "a"));
  for (const char* dropped : {"out", "root", "gone"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(internal / dropped))) << dropped;
  }
}

TEST_F(FakeReleases, TwoInstallsAtOnceInstallOnce) {
  publish_ytdlp({.tag = "2025.01.15", .archive = ytdlp_zip("2025.01.15")});
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2, .blocking_threads = 4});
  const auto options = tools_update::http_options(download::default_options());
  auto first = rt::spawn(runtime, [&] { return tools_install::install_ytdlp(runtime, tools(), options, nullptr, sources_); });
  auto second = rt::spawn(runtime, [&] { return tools_install::install_ytdlp(runtime, tools(), options, nullptr, sources_); });
  const auto a = first.join_blocking().value();
  const auto b = second.join_blocking().value();
  runtime.shutdown();
  ASSERT_TRUE(a) << tools_update::describe_error(a.error());
  ASSERT_TRUE(b) << tools_update::describe_error(b.error());
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(left_in("yt-dlp"), (std::vector<std::string>{"2025.01.15", "current.json"}));
}

TEST_F(FakeReleases, TheUsersProgramComesFirstAndTheSystemsServesWithoutANewerRelease) {
  const auto system = root_ / "system";
  tools_fixture::write_script(system / "yt-dlp", "echo 2023.03.04\n");
  sources_.system_programs = system;
  // No release is published: the system's program serves, recorded as the system's.
  const auto found = install_ytdlp();
  ASSERT_TRUE(found) << tools_update::describe_error(found.error());
  EXPECT_EQ(*found, (tools::Installed{"2023.03.04", system / "yt-dlp"}));
  EXPECT_EQ(tools::system_program(tools(), tools::ToolKind::YtDlp), found);
  EXPECT_EQ(tools::registered_program(tools(), tools::ToolKind::YtDlp), std::nullopt);
  EXPECT_EQ(tools::installed_ytdlp(tools()), found);

  const auto mine = root_ / "mine" / "yt-dlp";
  tools_fixture::write_script(mine, "echo 2020.01.01\n");
  ASSERT_TRUE(tools::register_program(tools(), tools::ToolKind::YtDlp, mine));
  publish_ytdlp({.tag = "2025.01.15", .archive = ytdlp_zip("2025.01.15")});
  EXPECT_EQ(install_ytdlp().value().exe, mine) << "the user's choice is never overruled";
}

// The system's older program, found first or registered as the user's by earlier versions, never
// shadows a newer verified copy.
TEST_F(FakeReleases, TheNewestVerifiedCopyWinsOverTheSystemsOlderProgram) {
  for (const bool registered_by_earlier_version : {false, true}) {
    SCOPED_TRACE(registered_by_earlier_version ? "registered as the user's" : "first use");
    std::error_code ec;
    fs::remove_all(tools(), ec);
    const auto system = root_ / "system";
    tools_fixture::write_script(system / "yt-dlp", "echo 2023.03.04\n");
    sources_.system_programs = system;
    if (registered_by_earlier_version) {
      ASSERT_TRUE(tools::register_program(tools(), tools::ToolKind::YtDlp, system / "yt-dlp"));
    }
    publish_ytdlp({.tag = "2025.01.15", .archive = ytdlp_zip("2025.01.15")});
    const auto installed = install_ytdlp();
    ASSERT_TRUE(installed) << tools_update::describe_error(installed.error());
    EXPECT_EQ(installed->version, "2025.01.15");
    EXPECT_EQ(tools::installed_ytdlp(tools()), installed);
    EXPECT_EQ(tools::registered_program(tools(), tools::ToolKind::YtDlp), std::nullopt);
    EXPECT_EQ(tools::system_program(tools(), tools::ToolKind::YtDlp)->version, "2023.03.04");
  }
}

// Without a built-in key nothing is fetched, and the message says why.
TEST_F(FakeReleases, NoKeyBuiltInIsSaidBeforeAnyNetworkWork) {
  sources_.ytdlp_latest = "http://127.0.0.1:1/unreachable";
  sources_.gallery_dl_latest = "http://127.0.0.1:1/unreachable";
  sources_.ytdlp_key = tools_update::Verifier();
  sources_.gallery_dl_key = tools_update::Verifier();
  EXPECT_EQ(tools_update::describe_error(install_ytdlp().error()),
            "no publisher key for yt-dlp is built into this program, so its releases can't be verified");
  EXPECT_EQ(install_gallery_dl().error(), ToolUpdateError::no_key("gallery-dl"));

  const auto system = root_ / "system";
  tools_fixture::write_script(system / "yt-dlp", "echo 2023.03.04\n");
  sources_.system_programs = system;
  EXPECT_EQ(install_ytdlp().value(), (tools::Installed{"2023.03.04", system / "yt-dlp"}));
}

TEST_F(FakeReleases, GalleryDlSingleProgramInstall) {
  const std::string program = "#!/bin/sh\necho 1.30.0\n";
  const auto publish = [&](const std::string& signature_of) {
    const std::string list = tools_fixture::sha256_hex(program) + "  gallery-dl.bin\n";
    put("gallery/latest",
        nlohmann::json({{"tag_name", "v1.30.0"},
                        {"assets", {asset("gallery-dl.bin"), asset("SHA256SUMS"), asset("SHA256SUMS.sig")}}})
            .dump());
    put("dl/gallery-dl.bin", program);
    put("dl/SHA256SUMS", list);
    put("dl/SHA256SUMS.sig", signature_of == "publisher" ? publisher_.sign(list) : tools_fixture::Signer("x").sign(list));
  };
  publish("stranger");
  EXPECT_EQ(install_gallery_dl().error(), ToolUpdateError::not_signed());
  EXPECT_EQ(left_in("gallery-dl"), std::vector<std::string>{});

  publish("publisher");
  const auto installed = install_gallery_dl();
  ASSERT_TRUE(installed) << tools_update::describe_error(installed.error());
  EXPECT_EQ(installed->version, "1.30.0");
  EXPECT_EQ(installed->exe, tools() / "gallery-dl" / "1.30.0" / "gallery-dl");
  EXPECT_EQ(run_program(installed->exe), "1.30.0\n");
  EXPECT_EQ(tools::installed_gallery_dl(tools()), installed);
}

TEST(FfmpegBuilds, BranchOfTheStaticLgplBuilds) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"ffmpeg-n7.1-latest-linux64-lgpl-7.1.tar.xz", "7.1"},
      {"ffmpeg-n7.1.1-22-g0123abc-linux64-lgpl-7.1.tar.xz", "7.1"},
      {"ffmpeg-n7.10-latest-linux64-lgpl-7.1.tar.xz", std::nullopt},
      {"ffmpeg-n7.1-22-gxyz-linux64-lgpl-7.1.tar.xz", std::nullopt},
      {"ffmpeg-n7.1-nightly-linux64-lgpl-7.1.tar.xz", std::nullopt},
      {"ffmpeg-n7.1-latest-linux64-gpl-7.1.tar.xz", std::nullopt},
      {"ffmpeg-n7.1-latest-linux64-lgpl-shared-7.1.tar.xz", std::nullopt},
      {"ffmpeg-master-latest-linux64-lgpl.tar.xz", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(tools_install::ffmpeg_build_branch(name), want) << name;
}

TEST_F(FakeReleases, FfmpegNeedsTheListAndTheServicesDigestToAgree) {
  const std::string top = "ffmpeg-n7.1-latest-linux64-lgpl-7.1";
  const auto build = tools_fixture::make_archive(
      "tar.xz", {{top + "/bin/ffmpeg", "#!/bin/sh\necho 'ffmpeg version n7.1 test build'\n", 0755},
                 {top + "/bin/ffprobe", "#!/bin/sh\necho probe\n", 0755},
                 {top + "/doc/readme.txt", "docs"},
                 {"../bin/escaped", "x"}});
  const std::string name = top + ".tar.xz";
  const std::string older = "ffmpeg-n6.1-latest-linux64-lgpl-6.1.tar.xz";
  put("dl/" + name, build);
  put("dl/checksums.sha256", tools_fixture::sha256_hex(build) + "  " + name + "\n");
  const auto publish = [&](const std::string& digest) {
    const nlohmann::json releases = nlohmann::json::array(
        {{{"published_at", "2024-12-01T00:00:00Z"}, {"assets", {asset(older), asset("checksums.sha256")}}},
         {{"published_at", "2025-01-15T12:55:37Z"},
          {"assets", {asset("ffmpeg-n7.1-latest-linux64-gpl-7.1.tar.xz"), asset(name, digest), asset("checksums.sha256")}}}});
    put("ffmpeg/releases", releases.dump());
  };
  publish("");
  EXPECT_EQ(install_ffmpeg().error(), ToolUpdateError::not_signed()) << "no digest of the service";
  publish("sha256:" + std::string(64, '0'));
  EXPECT_EQ(install_ffmpeg().error(), ToolUpdateError::bad_checksum());
  EXPECT_EQ(left_in("ffmpeg"), std::vector<std::string>{});

  std::string upper = tools_fixture::sha256_hex(build);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  publish("sha256:" + upper);
  const auto installed = install_ffmpeg();
  ASSERT_TRUE(installed) << tools_update::describe_error(installed.error());
  EXPECT_EQ(installed->version, "7.1.2025-01-15");
  EXPECT_EQ(run_program(installed->exe, "-version"), "ffmpeg version n7.1 test build\n");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(installed->exe.parent_path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ffmpeg", "ffprobe"}));
  EXPECT_EQ(left_in("ffmpeg"), (std::vector<std::string>{"7.1.2025-01-15", "current.json"})) << "the archive is gone";
  EXPECT_FALSE(fs::exists(tools() / "bin"));
}

}  // namespace

namespace {

TEST(ToolDownload, ResumesItsOwnPartFileAndRefusesAChangedFile) {
  fixture::FixtureServer server;
  const std::uint64_t size = 300000;
  server.serve("/tool.bin", {.size = size, .etag = std::string("\"v1\""), .drop_after = std::uint64_t{100000}});
  const auto folder = fixture::make_temp_folder("tools-download");
  const std::string whole = fixture::pattern(0, size);
  tools_update::Digest digest{};
  {
    const auto hex = tools_fixture::sha256_hex(whole);
    digest = *tools_update::digest_from_hex(hex);
  }
  const auto target = folder / tools_update::download_name("tool", digest, ".download");
  EXPECT_EQ(target.filename().string().size(), std::string("tool-").size() + 16 + std::string(".download").size());

  rt::Runtime runtime(rt::Runtime::Options{.workers = 2, .blocking_threads = 4});
  auto options = tools_update::http_options(download::default_options());
  options.max_retries = 0;
  options.connections = 1;
  const auto fetch = [&](const std::string& address) {
    tools_update::ToolProgress progress;
    auto task = [&]() { return tools_update::download_with_engine(runtime, &progress, address, target, digest, options); };
    return rt::block_on(runtime, task()).value();
  };
  const auto cut = fetch(server.url("/tool.bin"));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, tools_update::ToolUpdateError::Kind::Other) << tools_update::describe_error(cut.error());
  EXPECT_TRUE(cut.error().engine) << "the engine's failure goes with it, for the user's text";
  EXPECT_TRUE(fs::exists(state::state_file_path(target))) << "kept for the next attempt";

  server.serve("/tool.bin", {.size = size, .etag = std::string("\"v1\"")});
  ASSERT_TRUE(fetch(server.url("/tool.bin")));
  EXPECT_EQ(fixture::read_text_file(target), whole);
  bool ranged = false;
  for (const auto& r : server.requests()) ranged |= r.header("range").has_value();
  EXPECT_TRUE(ranged) << "the second attempt went on from the part file";

  // A file that is not the one the list names is refused, and nothing of it stays.
  fs::remove(target);
  server.serve("/other.bin", {.size = size - 1});
  EXPECT_EQ(fetch(server.url("/other.bin")).error(), tools_update::ToolUpdateError::bad_checksum());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(state::part_file_path(target)));
  EXPECT_FALSE(fs::exists(state::state_file_path(target)));
  runtime.shutdown();
  fs::remove_all(folder);
}

}  // namespace
