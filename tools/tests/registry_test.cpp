/*
 * Checks how the helper programs are found, probed, recorded and compared by version. The
 * ToolVersion tests work on text alone. The Registry tests use shell scripts that print a version,
 * in a temporary folder that PATH is pointed at, and follow the order of choice: a registered
 * program goes before the system's, and one that is gone or too old is passed over. Registrations
 * are kept in programs.json, while a current.json in a tool's folder names the own copy.
 */
#include "tools/registry/registry.h"

#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "tools/tests/tool_fixtures.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using tools::ToolKind;
using tools_update::ToolUpdateError;

TEST(ToolVersion, ParsesTheLeadingNumbersOfEachPiece) {
  // At least two numbers are needed; a third that is absent or unreadable counts as 0 and a fourth
  // is dropped. Each piece gives its leading digits, so "1.27.0-dev" is 1.27.0. Lower-case v's in
  // front are skipped, a capital V is not, and a number too large to hold refuses the whole text.
  const std::pair<const char*, std::optional<tools::ToolVersion>> cases[] = {
      {"vv1.26.9", tools::ToolVersion{1, 26, 9}}, {"2024.08.06", tools::ToolVersion{2024, 8, 6}},
      {"1.27", tools::ToolVersion{1, 27, 0}},     {"1.27.0-dev", tools::ToolVersion{1, 27, 0}},
      {"1.2.x", tools::ToolVersion{1, 2, 0}},     {"1.2.3.4", tools::ToolVersion{1, 2, 3}},
      {"1.x.3", std::nullopt},                    {"1", std::nullopt},
      {"1.", std::nullopt},                       {"V1.2.3", std::nullopt},
      {"1.99999999999.0", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(tools::parse_version(text), want) << text;
  // 1.20.0 is the first version accepted. One that can't be parsed isn't called too old, so
  // development builds pass.
  EXPECT_TRUE(tools::gallery_dl_too_old("1.19.3"));
  EXPECT_FALSE(tools::gallery_dl_too_old("1.20.0"));
  EXPECT_FALSE(tools::gallery_dl_too_old("nightly"));
}

TEST(ToolVersion, ReleaseOrderComparesNumbersNotText) {
  // Numbers are compared piece by piece from the left, and an extra piece makes a version newer:
  // 2024.03.10.232819 follows 2024.03.10. A version with a hyphenated date is not reported as
  // newer, even where its year is higher. Equal versions are not newer either.
  EXPECT_TRUE(tools_update::is_newer("2025.01.15", "2024.12.13"));
  EXPECT_TRUE(tools_update::is_newer("2024.03.10.232819", "2024.03.10"));
  EXPECT_FALSE(tools_update::is_newer("7.1.2025-01-15", "7.1.2024-12-01"));
  EXPECT_FALSE(tools_update::is_newer("1.29.7", "1.29.7"));
  EXPECT_TRUE(tools_update::is_newer("1.30.0", "1.29.10"));
}

TEST(ToolVersion, VersionLineOfEachKind) {
  // ffmpeg must name itself on the first line, so the same text on the second gives nothing. For
  // the others, blank lines in front and carriage returns are dropped, and the line must be one
  // word of at most 64 characters that doesn't begin with a hyphen.
  const std::tuple<ToolKind, std::string, std::optional<std::string>> cases[] = {
      {ToolKind::Ffmpeg, "ffmpeg version 7.1.1 Copyright (c) the developers\nbuilt with gcc\n", "7.1.1"},
      {ToolKind::Ffmpeg, "something else\nffmpeg version 7.1.1\n", std::nullopt},
      {ToolKind::YtDlp, "\r\n\n2024.08.06\r\n", "2024.08.06"},
      {ToolKind::GalleryDl, "1.2.3 beta\n", std::nullopt},
      {ToolKind::GalleryDl, std::string(64, '1') + "\n", std::string(64, '1')},
      {ToolKind::GalleryDl, std::string(65, '1') + "\n", std::nullopt},
      {ToolKind::YtDlp, "-1.0\n", std::nullopt},
      {ToolKind::YtDlp, "", std::nullopt},
  };
  for (const auto& [kind, output, want] : cases) EXPECT_EQ(tools::version_from_output(kind, output), want) << output;
}

// PATH holds only a folder of the test's own: no program of the computer's is found as the
// system's.
class Registry : public ::testing::Test {
 protected:
  // The PATH override needs the folder's name, which is known only here; hence the optional,
  // filled after root_ is set.
  void SetUp() override {
    root_ = fixture::make_temp_folder("tools-registry");
    fs::create_directories(root_ / "system");
    path_.emplace("PATH", (root_ / "system").string());
  }
  void TearDown() override {
    // The override goes first, so PATH doesn't name a folder that has been deleted.
    path_.reset();
    fs::remove_all(root_);
  }
  fs::path tools() const { return root_ / "tools"; }
  // Writes a program that prints this text whatever its arguments. It lies in bin, outside PATH,
  // so a test finds it by registering it and not by a search. The text sits in single quotes in
  // the script and must not contain one.
  fs::path fake(const std::string& name, const std::string& version) const {
    const auto path = root_ / "bin" / name;
    tools_fixture::write_script(path, "echo '" + version + "'\n");
    return path;
  }
  fs::path root_;
  std::optional<fixture::ScopedEnv> path_;
};

// The system's programs on PATH are what the window's helpers, a video download and the installers
// see alike: found, probed once and recorded as the system's; the user's program still comes first.
TEST_F(Registry, TheSystemsProgramsOnThePathServeEveryone) {
  EXPECT_FALSE(tools::installed_ytdlp(tools()));
  EXPECT_FALSE(tools::installed_ffmpeg(tools()));
  const auto ytdlp = root_ / "system" / "yt-dlp";
  const auto calls = root_ / "calls";
  // Each run adds a line to the calls file, which makes the number of probes countable.
  tools_fixture::write_script(ytdlp, "echo run >> '" + calls.string() + "'\necho 2023.03.04\n");
  tools_fixture::write_script(root_ / "system" / "ffmpeg", "echo 'ffmpeg version 5.1.9-0+deb12u1 Copyright'\n");
  // A relative folder of PATH would be wherever the program runs: never looked in.
  tools_fixture::write_script(root_ / "elsewhere" / "gallery-dl", "echo 1.25.0\n");
  // Three pieces: a relative folder, an empty one, which by convention means the current folder,
  // and the real one. With root_ as the current folder, "elsewhere" would lead to the gallery-dl
  // script if relative pieces were followed.
  const fixture::ScopedEnv path("PATH", "elsewhere::" + (root_ / "system").string());
  const auto here = fs::current_path();
  fs::current_path(root_);
  EXPECT_FALSE(tools::find_system_program(ToolKind::GalleryDl));
  // The current folder belongs to the whole process, so it is put back before the other lookups.
  fs::current_path(here);

  EXPECT_EQ(tools::find_system_program(ToolKind::YtDlp), ytdlp);
  EXPECT_EQ(tools::installed_ytdlp(tools()), (tools::Installed{"2023.03.04", ytdlp}));
  EXPECT_EQ(tools::installed_ffmpeg(tools()), (tools::Installed{"5.1.9-0+deb12u1", root_ / "system" / "ffmpeg"}));
  EXPECT_EQ(tools::system_program(tools(), ToolKind::YtDlp), (tools::Installed{"2023.03.04", ytdlp}));
  // By now the version has been asked for twice, through installed_ytdlp and system_program, yet
  // the script has run once.
  EXPECT_EQ(fixture::read_text_file(calls), "run\n") << "probed once, then read from the record";

  const auto own = fake("yt-dlp", "2024.08.06");
  ASSERT_TRUE(tools::register_program(tools(), ToolKind::YtDlp, own));
  EXPECT_EQ(tools::installed_ytdlp(tools())->exe, own);
}

TEST_F(Registry, ProgramsFileRoundTripAndItsForms) {
  EXPECT_EQ(tools::programs_text({}).value(), "{}");
  tools::Programs programs;
  // Filled in the opposite order to the expected text: the file follows the order of the kinds,
  // not that of assignment.
  programs[ToolKind::GalleryDl] = tools::Installed{"1.2.3", "/opt/g"};
  programs[ToolKind::YtDlp] = tools::Installed{"2024.01.01", "/opt/y"};
  EXPECT_EQ(tools::programs_text(programs).value(),
            "{\n  \"yt-dlp\": {\n    \"version\": \"2024.01.01\",\n    \"exe\": \"/opt/y\"\n  },\n"
            "  \"gallery-dl\": {\n    \"version\": \"1.2.3\",\n    \"exe\": \"/opt/g\"\n  }\n}");
  ASSERT_TRUE(tools::save_programs(tools(), programs));
  EXPECT_EQ(tools::load_programs(tools()), programs);

  const auto text = fixture::read_text_file(tools() / "programs.json");
  fixture::write_text_file(tools() / "programs.json", "\xEF\xBB\xBF" + text);
  EXPECT_EQ(tools::load_programs(tools()), programs) << "a byte-order mark is skipped";
  // The valid part in front isn't kept; the load gives no programs at all.
  fixture::write_text_file(tools() / "programs.json", text + " x");
  EXPECT_EQ(tools::load_programs(tools()), tools::Programs{}) << "trailing text makes it empty";

  tools::Programs bad;
  // The byte FF can't occur in UTF-8, so this path has no JSON form and saving reports an error.
  bad[ToolKind::Ffmpeg] = tools::Installed{"1", fs::path(std::string("/opt/\xFF"))};
  EXPECT_EQ(tools::save_programs(tools(), bad).error().kind, ToolUpdateError::Kind::BadRelease);
}

TEST_F(Registry, RegisteredProgramsWinAndStaleOnesAreIgnored) {
  const auto ytdlp = fake("yt-dlp", "2024.08.06");
  ASSERT_EQ(tools::register_program(tools(), ToolKind::YtDlp, ytdlp).value(), (tools::Installed{"2024.08.06", ytdlp}));
  EXPECT_EQ(tools::installed_ytdlp(tools())->exe, ytdlp);

  const auto old_gallery = fake("gallery-dl", "1.19.3");
  // The script runs and its version is readable, but registering refuses it because it is below
  // the minimum; the error carries the name, the version found and the one needed.
  const auto too_old = tools::register_program(tools(), ToolKind::GalleryDl, old_gallery);
  EXPECT_EQ(too_old.error(), ToolUpdateError::too_old("gallery-dl", "1.19.3", "1.20.0"));
  EXPECT_EQ(tools_update::describe_error(too_old.error()), "gallery-dl 1.19.3 is too old: it needs 1.20.0 or newer");

  // "hello world" has a space in it, so it isn't a version line and the program isn't taken for
  // yt-dlp.
  const auto not_a_tool = fake("other", "hello world");
  EXPECT_EQ(tools_update::describe_error(tools::register_program(tools(), ToolKind::YtDlp, not_a_tool).error()),
            "this program isn't yt-dlp");

  fs::remove(ytdlp);
  EXPECT_FALSE(tools::installed_ytdlp(tools())) << "a registered program whose file is gone is passed over";
  EXPECT_TRUE(tools::load_programs(tools())[ToolKind::YtDlp]) << "but stays in the file";
  ASSERT_TRUE(tools::unregister_program(tools(), ToolKind::YtDlp));
  EXPECT_FALSE(tools::unregister_program(tools(), ToolKind::YtDlp)) << "nothing to remove writes nothing";
}

TEST_F(Registry, TooOldGalleryDlFallsBackToTheOwnCopy) {
  const auto own = root_ / "own-gallery-dl";
  tools_fixture::write_script(own, "echo 1.30.0\n");
  fs::create_directories(tools() / "gallery-dl");
  // Records the own copy, which is what the lookup falls back to.
  ASSERT_TRUE(tools_update::write_installed(tools() / "gallery-dl", {"1.30.0", own}));
  tools::Programs programs;
  // Saved directly because register_program would refuse 1.19.3. This is the state in which the
  // file names a program that is too old: the lookup passes it over, while a separate call still
  // reports it.
  programs[ToolKind::GalleryDl] = tools::Installed{"1.19.3", fake("gallery-dl", "1.19.3")};
  ASSERT_TRUE(tools::save_programs(tools(), programs));
  EXPECT_EQ(tools::installed_gallery_dl(tools())->exe, own);
  EXPECT_EQ(tools::registered_gallery_dl_too_old(tools())->version, "1.19.3");
}

TEST_F(Registry, RegistrationsFromManyThreadsAreAllKept) {
  // Each thread registers its own kind again and again; no save may drop another's member.
  const std::array<fs::path, 3> programs = {fake("yt-dlp", "2024.08.06"), fake("ffmpeg-out", "ffmpeg version 6.0 x"),
                                            fake("gallery-dl", "1.25.0")};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 3; ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        // A failed assertion here returns from this lambda only; the other threads and the test go
        // on.
        ASSERT_TRUE(tools::register_program(tools(), tools::kToolKinds[i], programs[i]));
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto loaded = tools::load_programs(tools());
  for (const auto kind : tools::kToolKinds) EXPECT_TRUE(loaded[kind]) << tools::tool_name(kind);
}

TEST_F(Registry, RecordingAVersionKeepsOnlyItAndThePreviousOne) {
  const auto folder = tools() / "yt-dlp";
  // Recording A has no earlier version to keep, so B, C and old are all removed.
  for (const char* v : {"A", "B", "C", "old"}) fs::create_directories(folder / v);
  fixture::write_text_file(folder / "stray.download", "x");
  // These files don't exist yet: recording a version doesn't need its program to be there, but
  // reading it back does.
  const auto exe = [&](const char* v) { return folder / v / "yt-dlp"; };
  ASSERT_TRUE(tools_update::write_installed(folder, {"A", exe("A")}));
  EXPECT_EQ(fixture::read_text_file(folder / "current.json"),
            "{\n  \"version\": \"A\",\n  \"exe\": \"" + exe("A").string() + "\"\n}");
  EXPECT_TRUE(fs::exists(folder / "A"));
  EXPECT_FALSE(fs::exists(folder / "B")) << "a first record keeps its own folder only";
  // The first record removed these two, so they are made again. Recording B then keeps B and the
  // previous A, and C goes.
  for (const char* v : {"B", "C"}) fs::create_directories(folder / v);
  ASSERT_TRUE(tools_update::write_installed(folder, {"B", exe("B")}));
  EXPECT_TRUE(fs::exists(folder / "A"));
  EXPECT_TRUE(fs::exists(folder / "B"));
  EXPECT_FALSE(fs::exists(folder / "C"));
  EXPECT_FALSE(fs::exists(folder / "old"));
  // Cleaning up removes folders; a plain file beside them stays.
  EXPECT_TRUE(fs::exists(folder / "stray.download"));
  EXPECT_FALSE(tools::read_current(tools(), ToolKind::YtDlp)) << "its program file does not exist";
  tools_fixture::write_script(exe("B"), "echo B\n");
  EXPECT_EQ(tools::read_current(tools(), ToolKind::YtDlp)->version, "B");
}

TEST(SystemPrograms, DebiansOwnToolsProbe) {
  for (const auto& [kind, path] : {std::pair{ToolKind::YtDlp, "/usr/bin/yt-dlp"}, std::pair{ToolKind::Ffmpeg, "/usr/bin/ffmpeg"},
                                   std::pair{ToolKind::GalleryDl, "/usr/bin/gallery-dl"}}) {
    // A program that isn't installed is skipped, so the test also passes where none of the three
    // exists. For one that is there, the version must parse into at least two numbers.
    if (!fs::exists(path)) continue;
    const auto probed = tools::probe_program(kind, path);
    ASSERT_TRUE(probed) << path << ": " << tools_update::describe_error(probed.error());
    EXPECT_TRUE(tools::parse_version(probed->version)) << probed->version;
  }
}

}  // namespace
