// The program's own updates: versions and feed answers read, release notes made plain, the feed
// asked on a local nginx (no update, an update, failures), the automatic check opening the window,
// and the signed download applied to a copy in a temporary prefix; a list signed by another key,
// a file that is not the signed one, and the copies that never replace themselves.
#include <gtest/gtest.h>

#include "texts/tests/texts_env.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/help/markdown_links.h"
#include "app/updates/apply_update.h"
#include "app/updates/release_notes.h"
#include "app/updates/release_page.h"
#include "app/updates/update_dialog.h"
#include "app/updates/update_feed.h"
#include "app/updates/update_job.h"
#include "core/runtime.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "tools/tests/tool_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using updates::UpdateCheck;
using updates::UpdateOutcome;
using Kind = UpdateCheck::Kind;

bool wait_for(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(UpdateVersions, ComparedAsTheFeedAndTheProgramWriteThem) {
  const struct {
    const char* tag;
    const char* program;
    bool newer;
  } kCases[] = {{"0.6.0", "0.5.2", true},        {"0.5.2", "0.5.2", false},       {"0.5.2.0", "0.5.2", false},
                {"0.5.1", "0.5.2", false},       {"0.5.2-beta.1", "0.5.2", false}, {"0.5.2", "0.5.2-rc1", true},
                {"1.x", "0.5.2", true},          {"+1. 2 .3", "1.2.2", true},      {"0.5.10", "0.5.9", true},
                {"18446744073709551616", "1", false}};
  for (const auto& c : kCases) {
    EXPECT_EQ(updates::is_newer(updates::parse_version(c.tag), updates::parse_version(c.program)), c.newer)
        << c.tag << " over " << c.program;
  }
  EXPECT_EQ(updates::parse_version("1.4.0-rc1"), (updates::VersionKey{{1, 4, 0}, false}));
  EXPECT_EQ(updates::parse_version("1..x"), (updates::VersionKey{{1, 0, 0}, true}));
}

TEST(UpdateVersions, TheFeedsAnswerRead) {
  zdtest::use_language("en");
  const auto available = updates::read_release(
      R"({"tag_name": " vV0.6.0 ", "published_at": "2025-03-01T12:00:00Z", "body": "notes", "html_url": "https://x/r",
          "assets": [{"name": "a", "browser_download_url": "https://x/a"}, {"name": "b"},
                     {"name": "c", "browser_download_url": 3}, {"name": "d", "browser_download_url": "https://x/d"}]})",
      "0.5.2");
  ASSERT_EQ(available.kind, Kind::available) << available.error;
  EXPECT_EQ(available.release.version, "0.6.0");
  EXPECT_EQ(available.release.date, "2025-03-01");
  EXPECT_EQ(available.release.notes, "notes");
  EXPECT_EQ(available.release.page, "https://x/r");
  EXPECT_EQ(available.release.assets,
            (std::vector<updates::ReleaseAsset>{{"a", "https://x/a"}, {"d", "https://x/d"}}));
  const auto bare = updates::read_release(R"({"tag_name": "1.0", "published_at": 5, "assets": {}})", "0.5.2");
  EXPECT_EQ(bare.kind, Kind::available);
  EXPECT_EQ(bare.release.date, "");
  EXPECT_TRUE(bare.release.assets.empty());

  for (const char* body : {R"({"tag_name": "vvv"})", R"({"tag_name": ""})", R"({"tag_name": 1})", "[]"}) {
    const auto got = updates::read_release(body, "0.5.2");
    EXPECT_EQ(got.kind, Kind::failed) << body;
    EXPECT_EQ(got.error, "the release has no version") << body;
  }
  const auto broken = updates::read_release("<html>", "0.5.2");
  EXPECT_EQ(broken.kind, Kind::failed);
  EXPECT_NE(broken.error.find("parse error"), std::string::npos) << broken.error;
  EXPECT_EQ(updates::read_release(R"({"tag_name": "v0.5.2"})", "0.5.2").kind, Kind::up_to_date);
}

// "Download" opens the feed's html_url only when it is an https page of the project's repository on
// its code host; a file: address (or another host, scheme, port or repository) is refused.
TEST(UpdatePage, OnlyTheProjectsReleasePagesAreOpened) {
  const crash::CodeHost host{.web_base = "https://code.test", .api_base = "https://api.code.test", .repository = "o/r"};
  struct Case {
    const char* page;
    bool opened;
  };
  for (const Case& c : {Case{"https://code.test/o/r/releases/tag/v2.0.0", true},
                        Case{"https://CODE.test:443/o/r/releases/tag/v2.0.0", true},
                        Case{"file:///etc/passwd", false},
                        Case{"http://code.test/o/r/releases/tag/v2.0.0", false},
                        Case{"https://code.test.evil.test/o/r/releases", false},
                        Case{"https://evil.test/o/r/releases", false},
                        Case{"https://code.test:8443/o/r/releases", false},
                        Case{"https://user@code.test/o/r/releases", false},
                        Case{"https://code.test/o/rx/releases", false},
                        Case{"https://code.test/", false},
                        Case{"", false},
                        Case{"javascript:alert(1)", false}}) {
    EXPECT_EQ(updates::is_release_page(c.page, host), c.opened) << c.page;
  }
  // Refused pages are only logged: nothing is started for them.
  EXPECT_FALSE(updates::open_release_page("file:///etc/passwd", host));
}

TEST(UpdateNotes, MarkdownBecomesThePlainLinesShown) {
  const struct {
    const char* notes;
    const char* shown;
  } kCases[] = {
      {"## Fixes\n- first\n- second\ncontinued", "Fixes\n\u2022 first\n\u2022 second continued"},
      {"See [the notes](https://x/n) and **bold** `code`.\r\nSame paragraph.\n\nNew one.",
       "See the notes and bold code. Same paragraph.\n\nNew one."},
      {"# Title\nText after a heading", "Title\nText after a heading"},
      {"* star [a](b", "\u2022 star [a](b"},
      {"", ""},
      // Direction overrides, embeddings and isolates from the feed are not drawn.
      {"- safe \u202Eexe.fdp\u202C and \u2067more\u2069", "\u2022 safe exe.fdp and more"},
      {"\u202Bnote\u202Aplain\u202D", "noteplain"},
  };
  for (const auto& c : kCases) EXPECT_EQ(updates::release_notes_text(c.notes), c.shown) << c.notes;
  EXPECT_EQ(help::flatten_markdown_links("See [the notes](target) and [more](x)."), "See the notes and more.");
  EXPECT_EQ(help::flatten_markdown_links("[a [b]](c) [open"), "a [b] [open");
}

// A release service on nginx: the feed's answer, the release's files, the signed checksum list.
class UpdateFeed : public ::testing::Test {
 protected:
  void SetUp() override { zdtest::use_language("en"); }
  UpdateFeed()
      : nginx_(fixture::NginxServer::Options{.server_extra = "location = /broken { return 500; }\n"
                                                             "location = /forbidden { return 403; }\n"}) {}
  void put(const std::string& path, const std::string& body) {
    fs::create_directories((nginx_.root() / path).parent_path());
    fixture::write_text_file(nginx_.root() / path, body);
  }
  // The release 0.6.0 with the given files, each with its address.
  std::string feed(const std::vector<std::string>& files) {
    std::string assets;
    for (const auto& name : files) {
      if (!assets.empty()) assets += ",";
      assets += R"({"name": ")" + name + R"(", "browser_download_url": ")" + nginx_.url("/rel/" + name) + R"("})";
    }
    return R"({"tag_name": "v0.6.0", "published_at": "2026-12-01T08:00:00Z", "body": "## New\n- faster",
               "html_url": ")" + nginx_.url("/page") + R"(", "assets": [)" + assets + "]}";
  }
  UpdateCheck check(const std::string& path) {
    const fixture::ScopedEnv address("VORQ_UPDATE_FEED", nginx_.url(path));
    auto slot = updates::start_check(runtime_, nullptr);
    EXPECT_TRUE(wait_for([&] { return slot->get().kind != Kind::checking; }));
    return slot->get();
  }
  UpdateOutcome run_job(updates::JobSetup setup) {
    auto job = updates::start_download(runtime_, nullptr, std::move(setup));
    std::optional<UpdateOutcome> got;
    EXPECT_TRUE(wait_for([&] { return (got = job->take_result()).has_value(); }));
    return got.value_or(updates::failed_outcome("no answer"));
  }

  fixture::NginxServer nginx_;
  rt::Runtime runtime_{rt::Runtime::Options{.workers = 2, .blocking_threads = 4}};
};

TEST_F(UpdateFeed, NoUpdateAnUpdateAndFailures) {
  put("same", R"({"tag_name": "v0.5.2", "assets": []})");
  put("newer", feed({"ZaroDownload-0.6.0-linux-x86_64.tar.gz"}));
  put("html", "<html></html>");
  EXPECT_EQ(check("/same").kind, Kind::up_to_date);
  const auto newer = check("/newer");
  ASSERT_EQ(newer.kind, Kind::available) << newer.error;
  EXPECT_EQ(newer.release.version, "0.6.0");
  EXPECT_EQ(newer.release.date, "2026-12-01");
  EXPECT_EQ(newer.release.notes, "## New\n- faster");
  // A feed that answers no release tells nothing of this version: 404 is no "latest version".
  const std::pair<const char*, const char*> kRefusals[] = {{"/broken", "500"}, {"/forbidden", "403"}, {"/missing", "404"}};
  for (const auto& [path, status] : kRefusals) {
    const auto failed = check(path);
    EXPECT_EQ(failed.kind, Kind::failed) << path;
    EXPECT_EQ(failed.error, std::string("the server answered ") + status + " for " + nginx_.url(path));
  }
  EXPECT_EQ(check("/html").kind, Kind::failed);
  {
    const fixture::ScopedEnv address("VORQ_UPDATE_FEED", "http://127.0.0.1:1/closed");
    auto slot = updates::start_check(runtime_, nullptr);
    ASSERT_TRUE(wait_for([&] { return slot->get().kind != Kind::checking; }));
    EXPECT_EQ(slot->get().kind, Kind::failed);
    // The error names the feed it could not reach.
    EXPECT_TRUE(slot->get().error.ends_with(", asking http://127.0.0.1:1/closed")) << slot->get().error;
  }
}

// The logic step's check: due 5 seconds after the start when the setting is on (a frame is asked
// for then), whatever the stored time of the last check; a newer release opens the window with it,
// asked to come forward, and the time of the check is stored. The next is due more than 86 399 s
// later on the wall clock.
TEST_F(UpdateFeed, TheAutomaticCheckOpensTheWindowWithTheRelease) {
  put("newer", feed({}));
  const fixture::ScopedEnv address("VORQ_UPDATE_FEED", nginx_.url("/newer"));
  app::App app;
  app.runtime = &runtime_;
  const auto started = std::chrono::system_clock::now();
  auto wall = std::make_shared<std::chrono::system_clock::time_point>(started);
  app.clocks.wall = [wall] { return *wall; };
  const std::int64_t started_unix = std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count();
  app.settings.update_checked = started_unix - 60;
  app.created_at = std::chrono::steady_clock::now();
  updates::step_update_check(app);
  EXPECT_FALSE(app.slots->updates.background) << "not in the first 5 seconds";
  ASSERT_TRUE(app.repaint_at);
  EXPECT_LE(*app.repaint_at - app.created_at, 6s) << "a frame for the check";
  app.settings.update_check = false;
  app.created_at -= 10s;
  updates::step_update_check(app);
  EXPECT_FALSE(app.slots->updates.background) << "switched off";
  app.settings.update_check = true;
  // A check that started is running, or has already answered within the same step.
  const auto check_started = [&] { return app.slots->updates.background || app.slots->updates.dialog; };
  updates::step_update_check(app);
  ASSERT_TRUE(check_started());
  EXPECT_FALSE(app.dirty) << "the time of the check waits for the next save";
  EXPECT_GT(app.settings.update_checked, 1700000000);
  ASSERT_TRUE(wait_for([&] {
    updates::step_update_check(app);
    return app.slots->updates.dialog.has_value();
  }));
  EXPECT_EQ(app.slots->updates.dialog->check.kind, Kind::available);
  EXPECT_EQ(app.slots->updates.dialog->check.release.version, "0.6.0");
  EXPECT_FALSE(app.slots->updates.dialog->check_slot) << "shown at once, without a check of its own";
  EXPECT_TRUE(app.slots->updates.dialog->raise);
  EXPECT_EQ(app.settings.update_checked, started_unix);
  updates::step_update_check(app);
  EXPECT_FALSE(app.slots->updates.background) << "once a day only";
  // A day later on the wall clock (the steady clock stands still while the computer sleeps).
  app.slots->updates.dialog.reset();
  *wall = started + 86399s;
  updates::step_update_check(app);
  EXPECT_FALSE(app.slots->updates.background) << "86 399 s are not enough";
  *wall = started + 86400s;
  updates::step_update_check(app);
  EXPECT_TRUE(check_started());
  EXPECT_EQ(app.settings.update_checked, started_unix + 86400);
  // A release found while the window is open is dropped.
  app.slots->updates.dialog = updates::UpdateDialog{};
  ASSERT_TRUE(wait_for([&] {
    updates::step_update_check(app);
    return !app.slots->updates.background;
  }));
  EXPECT_EQ(app.slots->updates.dialog->check.kind, Kind::checking);
  EXPECT_FALSE(app.slots->updates.dialog->raise);
}

TEST_F(UpdateFeed, TheSignedReleaseIsVerifiedAndAppliedToACopyInATemporaryPrefix) {
  const fixture::TempFolder scratch("update-apply");
  // The installed copy: the programs in <prefix>/bin beside another program's files.
  const fs::path bin = scratch.path() / "prefix" / "bin";
  fs::create_directories(bin);
  fixture::write_text_file(bin / "zarodownload", "old front");
  fixture::write_text_file(bin / "zarodownload-app", "old app");
  fixture::write_text_file(bin / "someone-else.old", "not ours");
  // The release: the programs in one top folder, as a .tar.gz.
  const fs::path release = scratch.path() / "release" / "zarodownload-0.6.0";
  fs::create_directories(release);
  fixture::write_text_file(release / "zarodownload", "new front");
  fixture::write_text_file(release / "zarodownload-app", "new app");
  fixture::write_text_file(release / "zarodownload-mcp", "new mcp");
  const std::string name = "ZaroDownload-0.6.0-linux-x86_64.tar.gz";
  fs::create_directories(nginx_.root() / "rel");
  ASSERT_EQ(fixture::run_child({"/usr/bin/tar", "-czf", (nginx_.root() / "rel" / name).string(), "-C",
                                (scratch.path() / "release").string(), "zarodownload-0.6.0"},
                               scratch.path() / "tar.log", ""),
            0);
  const std::string archive = fixture::read_text_file(nginx_.root() / "rel" / name);
  const tools_fixture::Signer publisher("publisher");
  const tools_fixture::Signer stranger("stranger");
  const std::string sums = tools_fixture::sha256_hex(archive) + "  " + name + "\n";
  put("rel/SHA256SUMS.txt", sums);
  put("rel/SHA256SUMS.txt.sig", publisher.sign(sums));

  const UpdateCheck found = [&] {
    put("feed", feed({"SHA256SUMS.txt", "SHA256SUMS.txt.sig", name, "ZaroDownload-0.6.0-portable.zip"}));
    return check("/feed");
  }();
  ASSERT_EQ(found.kind, Kind::available);
  const auto kind = tools::InstallKind::TarGz;
  ASSERT_EQ(updates::pick_installer_asset(kind, found.release), name);
  EXPECT_EQ(updates::pick_installer_asset(tools::InstallKind::PortableZip, found.release),
            "ZaroDownload-0.6.0-portable.zip");
  EXPECT_EQ(updates::pick_installer_asset(tools::InstallKind::BuiltFromSource, found.release), std::nullopt);
  EXPECT_EQ(updates::pick_installer_asset(tools::InstallKind::Deb, found.release), std::nullopt);

  const fs::path updates_folder = scratch.path() / "data" / "updates";
  const updates::ApplyPlace place{.program = bin / "zarodownload", .updates_folder = updates_folder};
  updates::JobSetup setup{.kind = kind,
                          .assets = found.release.assets,
                          .file_name = name,
                          .verifier = tools_update::verifier_for_key(stranger.public_key()),
                          .place = place};

  // Signed by another key: refused before the file is fetched.
  const auto refused = run_job(setup);
  EXPECT_EQ(refused, updates::failed_outcome("the release's checksum list is not signed by its publisher's key"));
  EXPECT_FALSE(fs::exists(updates_folder / name));
  EXPECT_EQ(fixture::read_text_file(bin / "zarodownload"), "old front");

  // No line for the file in the signed list.
  setup.verifier = tools_update::verifier_for_key(publisher.public_key());
  setup.file_name = "ZaroDownload-0.6.0-portable.zip";
  EXPECT_EQ(run_job(setup), updates::failed_outcome("the release has no checksum for ZaroDownload-0.6.0-portable.zip"));

  // The signed one: downloaded, checked, unpacked over the copy, which is started again.
  setup.file_name = name;
  const auto applied = run_job(setup);
  ASSERT_EQ(applied.kind, UpdateOutcome::Kind::run) << applied.error;
  EXPECT_EQ(applied.command, (std::vector<std::string>{(bin / "zarodownload").string(), "/updated"}));
  EXPECT_EQ(fixture::read_text_file(bin / "zarodownload"), "new front");
  EXPECT_EQ(fixture::read_text_file(bin / "zarodownload-app"), "new app");
  EXPECT_EQ(fixture::read_text_file(bin / "zarodownload-mcp"), "new mcp");
  EXPECT_EQ(fixture::read_text_file(bin / "zarodownload.old"), "old front");
  EXPECT_EQ(fixture::read_text_file(updates_folder / name), archive);
  // The next start removes what the update moved aside, and only that.
  updates::tidy_leftovers(place);
  EXPECT_FALSE(fs::exists(bin / "zarodownload.old"));
  EXPECT_FALSE(fs::exists(bin / "zarodownload-app.old"));
  EXPECT_TRUE(fs::exists(bin / "someone-else.old"));
  EXPECT_FALSE(fs::exists(updates_folder));

  // The file on the server is not the signed one: deleted, and nothing is replaced.
  put("rel/" + name, archive.substr(0, archive.size() / 2));
  EXPECT_EQ(run_job(setup), updates::failed_outcome("the downloaded program doesn't match its signed checksum"));
  EXPECT_FALSE(fs::exists(updates_folder / name));
  EXPECT_FALSE(fs::exists(updates_folder / (name + ".download")));
  EXPECT_EQ(fixture::read_text_file(bin / "zarodownload"), "new front");

  // Without a data folder, at once.
  setup.place.updates_folder.reset();
  EXPECT_EQ(run_job(setup), updates::failed_outcome("no data folder"));
}

// Copies that are never replaced: the package manager's and a self-built one.
TEST(UpdateApply, PackagedAndSelfBuiltCopiesAreNotReplaced) {
  const fixture::TempFolder scratch("update-kinds");
  const fs::path program = scratch.path() / "bin" / "zarodownload";
  fs::create_directories(program.parent_path());
  fixture::write_text_file(program, "installed");
  const fs::path file = scratch.path() / "ZaroDownload-0.6.0-linux-x86_64.deb";
  fixture::write_text_file(file, "package");
  const updates::ApplyPlace place{.program = program, .updates_folder = scratch.path() / "updates"};
  for (const auto kind : {tools::InstallKind::Deb, tools::InstallKind::Rpm, tools::InstallKind::OtherPackageManager}) {
    EXPECT_EQ(updates::apply_update(kind, file, place),
              updates::failed_outcome("installed by the system's package manager: update it there"));
    EXPECT_TRUE(updates::package_managed(kind));
  }
  EXPECT_EQ(updates::apply_update(tools::InstallKind::BuiltFromSource, file, place),
            updates::failed_outcome("built from source: update it from the repository"));
  EXPECT_FALSE(updates::package_managed(tools::InstallKind::TarGz));
  EXPECT_EQ(fixture::read_text_file(program), "installed");
  const auto tar = updates::apply_update(tools::InstallKind::TarGz, file, place);
  EXPECT_EQ(tar, updates::failed_outcome("couldn't unpack the update"));
  EXPECT_EQ(updates::restart_command("/opt/z/zarodownload"), (std::vector<std::string>{"/opt/z/zarodownload", "/updated"}));
}

}  // namespace
