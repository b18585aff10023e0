/*
 * Exercises debrid sign-in, link unlocking, magnet transfers and torrent intake against a local
 * fixture server that gives prepared answers in each service's format. bases_of points the three
 * services at that server, setup_for builds a sign-in on it, and debrid_app makes an in-process
 * App with one AllDebrid account. No program loop runs here: the tests call poll_job or logic_step
 * themselves, often inside wait_until, and nothing moves from a job into its download without
 * those calls. An App is dropped before its temporary folder is removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "app/tests/manual_proxy.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/debrid/cli_unlocker.h"
#include "app/debrid/debrid_state.h"
#include "app/debrid/magnet_transfer.h"
#include "app/debrid/sign_in.h"
#include "app/disk/destination.h"
#include "app/intake/intake_torrent.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/step/logic_step.h"
#include "core/runtime.h"
#include "debrid/transfer_job.h"
#include "store/credential.h"
#include "testing/child_process.h"
#include "testing/fixture_server.h"
#include "testing/pattern.h"
#include "testing/proxy_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using debrid::ServiceKind;

// Calls `done` about every 5 ms until it returns true or the limit has passed. Callers put work
// into `done`, such as poll_job, so it must bear being called many times. It is not asked once
// more after the limit, so a limit of zero gives false without a single call.
template <class Done>
bool wait_until(Done done, std::chrono::seconds limit = 30s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Replies must be registered under these same prefixes to be found: "/ad/" here and
// "v4/link/unlock" from the client meet at "/ad/v4/link/unlock".
app_debrid::ServiceBases bases_of(const fixture::FixtureServer& server) {
  return {.realdebrid_rest = server.url("/rest/1.0/"), .realdebrid_oauth = server.url("/oauth/v2/"),
          .alldebrid = server.url("/ad/"), .premiumize = server.url("/api/")};
}

// Each call gives a fresh slot and stop flag, so sign-ins in one test do not see each other's
// state. Both are shared pointers: a copy of the setup reports to the same slot and obeys the same
// flag. make_hub holds the server by reference, so the server must outlive the sign-in.
app_debrid::SignInSetup setup_for(const fixture::FixtureServer& server, ServiceKind service) {
  return {.slot = std::make_shared<app_debrid::SignInSlot>(),
          .stop = std::make_shared<std::atomic<bool>>(false),
          .service = service,
          .make_hub = [&server](rt::Runtime& runtime) -> std::expected<std::shared_ptr<debrid::ServiceHub>, std::string> {
            auto hub = std::make_shared<debrid::ServiceHub>();
            auto client = download::build_standalone_client(runtime, download::default_options(), *url::Url::parse(server.url("/")));
            // A client that cannot be built becomes an error text, the form make_hub's callers get
            // in place of a hub.
            if (!client) return std::unexpected(download::display_error(client.error()));
            hub->client = std::move(*client);
            const auto bases = bases_of(server);
            hub->realdebrid_rest = bases.realdebrid_rest;
            hub->realdebrid_oauth = bases.realdebrid_oauth;
            hub->alldebrid = bases.alldebrid;
            hub->premiumize = bases.premiumize;
            return hub;
          }};
}

// The run_ functions return once the sign-in has ended, so the slot is read right after them.
// start_browser_sign_in returns earlier, and its end has to be waited for.
TEST(AppDebrid, SignInFlows) {
  fixture::FixtureServer server;
  // A pasted key, blanks around it: the account's state is shown and its sign-in kept as text.
  server.reply("/api/account/info", {.body = R"({"status":"success","customer_id":"c-1","premium_until":99999999999})"});
  auto token = setup_for(server, ServiceKind::premiumize);
  app_debrid::run_token_sign_in(token, " \tKEY\n");
  auto state = app_debrid::read_sign_in_state(*token.slot);
  ASSERT_TRUE(std::holds_alternative<app_debrid::SignedIn>(state));
  const auto& signed_in = std::get<app_debrid::SignedIn>(state);
  EXPECT_EQ(signed_in.user, "c-1");
  // The number of days depends on today's date, so only the text on both sides of it is compared.
  EXPECT_TRUE(signed_in.state.starts_with("premium, ")) << signed_in.state;
  EXPECT_TRUE(signed_in.state.ends_with(" days left")) << signed_in.state;
  // Compared as a parsed credential, which leaves the stored text's exact form open here.
  EXPECT_EQ(debrid::read_credential(signed_in.secret), debrid::Credential(debrid::TokenCredential{"KEY"}));
  // The blank, tab and line end around the pasted key must not reach the header.
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer KEY");

  // Premiumize has no browser sign-in.
  auto browser = setup_for(server, ServiceKind::premiumize);
  app_debrid::run_browser_sign_in(browser);
  EXPECT_EQ(app_debrid::read_sign_in_state(*browser.slot),
            app_debrid::SignInState(app_debrid::Failed{"Premiumize: Premiumize signs in with its API key"}));

  // AllDebrid's PIN: shown, the page is not opened (not the service's own), then granted.
  server.reply("/ad/v4.1/pin/get",
               {.body = R"({"status":"success","data":{"pin":"P","check":"C","expires_in":600,"user_url":")" + server.url("/pin") + R"("}})"});
  // The first check already says activated, so the flow ends without a second round of polling.
  server.reply("/ad/v4/pin/check", {.body = R"({"status":"success","data":{"activated":true,"apikey":"AKEY"}})"});
  server.reply("/ad/v4/user", {.body = R"({"status":"success","data":{"user":{"username":"ad","isPremium":false,"premiumUntil":0}}})"});
  auto pin = setup_for(server, ServiceKind::all_debrid);
  std::vector<std::string> opened;
  pin.open_page = [&](const std::string& page) { opened.push_back(page); };
  std::atomic<bool> saw_code = false;
  // The code is on show only while the sign-in runs and has been replaced by SignedIn when
  // run_browser_sign_in returns, so this callback is the place to catch it.
  pin.repaint = [&] {
    if (std::holds_alternative<app_debrid::ShowCode>(app_debrid::read_sign_in_state(*pin.slot))) saw_code = true;
  };
  app_debrid::run_browser_sign_in(pin);
  EXPECT_TRUE(saw_code);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(app_debrid::read_sign_in_state(*pin.slot),
            app_debrid::SignInState(app_debrid::SignedIn{"ad", "free account: links need premium", R"({"kind":"token","token":"AKEY"})"}));

  // Stopped while the code is shown: back to Idle without a poll.
  server.reply("/oauth/v2/device/code",
               {.body = R"({"device_code":"D","user_code":"U","interval":1,"expires_in":600,"verification_url":"https://real-debrid.com/device"})"});
  auto device = setup_for(server, ServiceKind::real_debrid);
  device.open_page = [&](const std::string& page) { opened.push_back(page); };
  // The flag is set from the repaint that shows the code, which comes before the first question to
  // the service whether the user has agreed.
  device.repaint = [&] {
    if (std::holds_alternative<app_debrid::ShowCode>(app_debrid::read_sign_in_state(*device.slot))) *device.stop = true;
  };
  // The callbacks hold `device` and `opened` by reference, so the test must wait for the end
  // before it leaves.
  app_debrid::start_browser_sign_in(device);
  ASSERT_TRUE(wait_until([&] { return std::holds_alternative<app_debrid::Idle>(app_debrid::read_sign_in_state(*device.slot)); }));
  EXPECT_EQ(opened, std::vector<std::string>{"https://real-debrid.com/device"});
  for (const auto& r : server.requests()) EXPECT_FALSE(r.target.starts_with("/oauth/v2/device/credentials")) << r.target;
}

// The browser sign-in opens the service's page by itself only on screen and outside the debrid
// lab (VORQ_DEBRID_LAB set, whatever its value); the code and page are on show in every case.
TEST(AppDebrid, SignInPageIsNotOpenedOffScreenOrInTheLab) {
  fixture::FixtureServer server;
  server.reply("/oauth/v2/device/code",
               {.body = R"({"device_code":"D","user_code":"U","interval":1,"expires_in":600,"verification_url":"https://real-debrid.com/device"})"});
  const char* const was = std::getenv("VORQ_DEBRID_LAB");
  // Copied into a string because setenv and unsetenv below may invalidate the pointer that getenv
  // gave.
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  // nullopt stands for an unset variable. With both screen values this makes 3 x 2 = 6 sign-ins,
  // of which just one, unset and on screen, may open the page.
  const std::optional<std::string> lab_values[] = {std::nullopt, "", "1"};
  for (const auto& lab : lab_values) {
    for (const bool offscreen : {false, true}) {
      SCOPED_TRACE((lab ? "VORQ_DEBRID_LAB=\"" + *lab + "\"" : std::string("no VORQ_DEBRID_LAB")) +
                   (offscreen ? ", off screen" : ", on screen"));
      // Set before the opener is made and the sign-in runs, so it counts whichever of the two
      // reads it.
      if (lab) ::setenv("VORQ_DEBRID_LAB", lab->c_str(), 1);
      else ::unsetenv("VORQ_DEBRID_LAB");
      std::vector<std::string> opened;
      auto setup = setup_for(server, ServiceKind::real_debrid);
      setup.open_page = app_debrid::sign_in_page_opener(offscreen, [&](const std::string& page) { opened.push_back(page); });
      std::optional<app_debrid::ShowCode> shown;
      setup.repaint = [&] {
        const auto state = app_debrid::read_sign_in_state(*setup.slot);
        // `code` points into the local `state`, so it is copied to `shown` before the callback
        // returns. Stopping at once also means that the server needs no reply for the polling that
        // would follow.
        if (const auto* code = std::get_if<app_debrid::ShowCode>(&state)) {
          shown = *code;
          *setup.stop = true;
        }
      };
      app_debrid::run_browser_sign_in(setup);
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->code, "U");
      EXPECT_EQ(shown->url, "https://real-debrid.com/device");
      EXPECT_EQ(opened, !lab && !offscreen ? std::vector<std::string>{"https://real-debrid.com/device"}
                                           : std::vector<std::string>{});
    }
  }
  // The environment belongs to the whole process, so later tests must find it as it was.
  if (saved) ::setenv("VORQ_DEBRID_LAB", saved->c_str(), 1);
  else ::unsetenv("VORQ_DEBRID_LAB");
}

// A hoster link goes through the account whose service lists the host, for each of the three
// services: the service is asked with the account's key and the file comes byte for byte from the
// address it gave.
TEST(AppDebrid, HosterLinkDownloadsThroughTheAccount) {
  // What differs between the services: where the host list and the unlocked link are asked for,
  // and how the answers look. unlock_body is a function because the direct address holds the
  // server's port, known only once the case's server runs.
  struct Case {
    const char* name;
    ServiceKind service;
    std::string hosts_path, hosts_body;
    std::string unlock_path;
    std::function<std::string(const std::string& direct)> unlock_body;
  };
  const Case cases[] = {
      {"Real-Debrid", ServiceKind::real_debrid, "/rest/1.0/hosts/domains", R"(["Hoster.Example."])",
       "/rest/1.0/unrestrict/link",
       [](const std::string& direct) { return R"({"download":")" + direct + R"(","filename":"file.bin","filesize":70000})"; }},
      {"AllDebrid", ServiceKind::all_debrid, "/ad/v4/hosts/domains",
       R"({"status":"success","data":{"hosts":["Hoster.Example."]}})", "/ad/v4/link/unlock",
       [](const std::string& direct) {
         return R"({"status":"success","data":{"link":")" + direct + R"(","filename":"file.bin","filesize":70000}})";
       }},
      {"Premiumize", ServiceKind::premiumize, "/api/services/list",
       R"({"status":"success","directdl":["hoster.example"],"aliases":{}})", "/api/transfer/directdl",
       [](const std::string& direct) {
         return R"({"status":"success","content":[{"path":"dir/file.bin","size":70000,"link":")" + direct + R"("}]})";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new runtime and server for each case keep the recorded requests apart, which the check of
    // the last request relies on.
    rt::Runtime runtime;
    fixture::FixtureServer server;
    server.serve("/direct/file.bin", {.size = 70'000});
    server.reply(c.hosts_path, {.body = c.hosts_body});
    server.reply(c.unlock_path, {.body = c.unlock_body(server.url("/direct/file.bin"))});
    const fs::path folder = fixture::make_temp_folder("app-debrid");

    app::AppStart start{.runtime = &runtime};
    start.settings.debrid_on = true;
    start.settings.debrid_accounts = {{.id = 7, .service = c.service, .enabled = true, .user = "u", .state = "",
                                       .secret = debrid::credential_text(debrid::TokenCredential{"key7"})},
                                      {.id = 8, .service = ServiceKind::real_debrid, .enabled = true, .user = "x", .state = "",
                                       .secret = "not a sign-in"}};
    auto app = app::create_app(std::move(start));
    app->headless = true;
    app->debrid = std::make_shared<app_debrid::DebridState>();
    // The bases go in before apply_debrid_settings, whose registry then asks for the host lists at
    // these addresses.
    app->debrid->bases = bases_of(server);
    app_debrid::apply_debrid_settings(*app);
    ASSERT_EQ(app->debrid->registry->accounts().size(), 1u);  // the unreadable sign-in is left out
    // The list arrives in the background. Until it is there no host is known, and the refusal of
    // the other address below would prove nothing.
    ASSERT_TRUE(wait_until([&] { return !app->debrid->registry->hosts(7).empty(); }));
    EXPECT_FALSE(app_debrid::unlocker_for(*app, *url::Url::parse("https://elsewhere.example/f")));

    store::Item item;
    item.id = app->next_id++;
    item.url = *url::Url::parse("https://www.hoster.example/file/abc");
    item.status = store::DownloadStatus::stopped;
    app::set_destination(item, folder / "file.bin");
    app->items.push_back(app::ListEntry{.item = item});
    app::start_download(*app, item.id, false);
    auto* entry = app::find_entry(*app, item.id);
    ASSERT_TRUE(entry && entry->job);
    // poll_job gives true once the job has ended; the download's final status is set by then.
    ASSERT_TRUE(wait_until([&] { return app::poll_job(*app, *entry); }));
    EXPECT_EQ(entry->item.status, store::DownloadStatus::complete) << entry->item.error.value_or("");
    EXPECT_TRUE(fixture::file_matches_pattern(folder / "file.bin", 70'000));
    const auto requests = server.requests();
    // The file is the last thing asked for, so the bytes came from the unlocked address and not
    // from the hoster's own link.
    EXPECT_EQ(requests.back().target, "/direct/file.bin");
    const auto unlock = std::ranges::find(requests, c.unlock_path, &fixture::RecordedRequest::target);
    ASSERT_NE(unlock, requests.end());
    EXPECT_EQ(unlock->header("Authorization"), "Bearer key7");
    EXPECT_NE(unlock->body.find("https%3A%2F%2Fwww.hoster.example%2Ffile%2Fabc"), std::string::npos) << unlock->body;

    // Debrid turned off: the link is fetched as it is.
    app->settings.debrid_on = false;
    // Takes effect at once: unlocker_for looks at the setting itself, without another
    // apply_debrid_settings.
    EXPECT_FALSE(app_debrid::unlocker_for(*app, item.url));
    // The App goes first, while its runtime and server still exist and before the folder it wrote
    // to is removed.
    app::drop_app(std::move(app));
    fs::remove_all(folder);
  }
}

// A whole HTTP answer as text, for server.raw handlers, which choose their answer per request.
// Content-Length is counted from the body, so any body can be passed.
std::string json_answer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The dn part becomes the name of the destination folder, the "Show" that the checks below look
// for.
const std::string kMagnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=Show";

// The id 7 comes back in registry->hosts(7) and in the account field of a download's RemoteSpec,
// so they must change together.
settings::DebridAccount alldebrid_account() {
  return {.id = 7, .service = ServiceKind::all_debrid, .enabled = true, .user = "u", .state = "",
          .secret = debrid::credential_text(debrid::TokenCredential{"adkey"})};
}

// Compares whole log lines: a line that merely contains the text does not count.
bool has_line(const store::Item& item, std::string_view text) {
  return std::ranges::any_of(item.log, [&](const store::LogEntry& e) { return e.text == text; });
}

// An App made in-process whose AllDebrid account talks to `server`; torrents go through debrid.
std::unique_ptr<app::App> debrid_app(rt::Runtime& runtime, const fixture::FixtureServer& server,
                                     const fs::path& folder, std::vector<store::Item> items = {}) {
  app::AppStart start{.runtime = &runtime};
  start.settings.debrid_on = true;
  start.settings.debrid_torrents = true;
  start.settings.debrid_accounts = {alldebrid_account()};
  // The Torrents category leads to the test's folder, so intake puts a magnet's files under it:
  // `folder`/Show for kMagnet.
  start.settings.category_dirs = {{"Torrents", folder.string()}};
  // Must come before `items` is moved from on the next line. It expects saved ids to run from 1
  // without gaps: one saved download with id 1 makes 2 the next id.
  start.next_id = items.size() + 1;
  start.entries = app::list_entries(std::move(items));
  auto app = app::create_app(std::move(start));
  // Keeps logic_step from opening a window for a completed download.
  app->headless = true;
  app->debrid = std::make_shared<app_debrid::DebridState>();
  app->debrid->bases = bases_of(server);
  // Asks for the transfer's state every 10 ms, to keep the tests short.
  app->debrid->transfer_poll = 10ms;
  app_debrid::apply_debrid_settings(*app);
  return app;
}

// The first App uploads the magnet and is stopped in the middle of the transfer; a second App gets
// a copy of the download and finishes it. The transfer id saved in the download is what links the
// two.
TEST(AppDebrid, MagnetTransferRunsAndContinuesAfterARestart) {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  server.serve("/files/a.bin", {.size = 1000});
  server.serve("/files/c.bin", {.size = 3000});
  // Switches the status answer. While false, the service stays at 50 of 100 bytes and the transfer
  // cannot end; once true, the job goes on to the files.
  std::atomic<bool> ready = false;
  server.reply("/ad/v4/hosts/domains", {.body = R"({"status":"success","data":{"hosts":[]}})"});
  server.reply("/ad/v4/magnet/upload", {.body = R"({"status":"success","data":{"magnets":[{"id":42}]}})"});
  // A handler, not a fixed reply, because the answer has to change during the test.
  server.raw("/ad/v4.1/magnet/status", [&ready](const fixture::RecordedRequest&) {
    return json_answer(ready ? R"({"status":"success","data":{"magnets":{"filename":"Show","statusCode":4}}})"
                             : R"({"status":"success","data":{"magnets":{"filename":"Show","size":100,"status":"Downloading","statusCode":1,"downloaded":50}}})");
  });
  // The files form a tree: a.bin lies directly in Show and c.bin in its folder sub, which must
  // give Show/a.bin and Show/sub/c.bin on disk.
  server.reply("/ad/v4/magnet/files",
               {.body = R"({"status":"success","data":{"magnets":[{"files":[{"n":"Show","e":[{"n":"a.bin","s":1000,"l":"https://hoster.example/a.bin"},{"n":"sub","e":[{"n":"c.bin","s":3000,"l":"https://hoster.example/c.bin"}]}]}]}]}})"});
  server.reply("/ad/v4/magnet/delete", {.body = R"({"status":"success","data":{"message":"removed"}})"});
  server.raw("/ad/v4/link/unlock", [&server](const fixture::RecordedRequest& r) {
    // The file names contain nothing that form encoding changes, so they can be looked for in the
    // raw body.
    const std::string name = r.body.find("c.bin") != std::string::npos ? "c.bin" : "a.bin";
    return json_answer(R"({"status":"success","data":{"link":")" + server.url("/files/" + name) + R"("}})");
  });
  const fs::path folder = fixture::make_temp_folder("app-magnet");

  auto app = debrid_app(runtime, server, folder);
  // The blanks and the line end around the link have to be dropped by the intake.
  app::intake_torrent(*app, "  " + kMagnet + "\n", std::nullopt);
  ASSERT_EQ(app->items.size(), 1u);
  EXPECT_FALSE(app->slots->torrent_add_dialog);
  EXPECT_TRUE(app->slots->main_window_raise);
  // Stays valid while this App lives, as no other row is added or removed; it is looked up again
  // after the restart.
  auto* entry = &app->items.front();
  const std::uint64_t id = entry->item.id;
  EXPECT_EQ(app->selection, app::Selection{id});
  EXPECT_EQ(entry->item.dest, folder / "Show");
  EXPECT_EQ(entry->item.category, settings::Category(settings::BuiltinCategory::torrents));
  // No transfer id yet: the upload runs in the job, and a later poll_job brings the id into the
  // download.
  EXPECT_EQ(entry->item.remote, (store::RemoteSpec{.account = 7, .transfer = std::nullopt, .folder = folder}));
  EXPECT_TRUE(has_line(entry->item, "Through AllDebrid: the service downloads the torrent, then Zaro downloads its files"));
  EXPECT_TRUE(has_line(entry->item, "Started"));
  ASSERT_TRUE(entry->job);
  EXPECT_EQ(entry->job->job->kind(), app::RunningJob::Kind::debrid);

  // Every frame: the transfer id lands in the download, the service's stage shows.
  ASSERT_TRUE(wait_until([&] {
    // Polling is what carries the id and the stage over from the job. It must not report an end
    // here, since the status answer stays at downloading.
    EXPECT_FALSE(app::poll_job(*app, *entry));
    return entry->item.remote->transfer && app::debrid_stage(*entry);
  }));
  // The service sends the id as the number 42; the download keeps it as text.
  EXPECT_EQ(entry->item.remote->transfer, "42");
  EXPECT_EQ(app::debrid_stage(*entry)->service, "AllDebrid");
  // stop_job only asks. The job winds down by itself, and the status turns to stopped when
  // poll_job takes its end.
  app::stop_job(*entry);
  ASSERT_TRUE(wait_until([&] { return app::poll_job(*app, *entry); }));
  EXPECT_EQ(entry->item.status, store::DownloadStatus::stopped);

  // The program starts again with the saved download: its transfer goes on without a second upload.
  std::vector<store::Item> saved{entry->item};
  // `entry` pointed into this App and is dead from here on; `saved` holds its own copy of the
  // download, transfer id included.
  app::drop_app(std::move(app));
  // Changed only after the first App is gone, so it is the second App that sees the transfer
  // ready.
  ready = true;
  app = debrid_app(runtime, server, folder, saved);
  app::start_download(*app, id, false);
  entry = app::find_entry(*app, id);
  ASSERT_TRUE(entry && entry->job);
  EXPECT_TRUE(has_line(entry->item, "Resumed"));
  ASSERT_TRUE(wait_until([&] { return app::poll_job(*app, *entry); }));
  EXPECT_EQ(entry->item.status, store::DownloadStatus::complete) << entry->item.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "Show/a.bin", 1000));
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "Show/sub/c.bin", 3000));
  // The sum of both files: 1000 + 3000.
  EXPECT_EQ(entry->item.downloaded, 4000u);
  EXPECT_EQ(entry->item.dest, folder / "Show");
  EXPECT_TRUE(has_line(entry->item, "Removed from AllDebrid's list"));
  // Each comparison adds 0 or 1. The server has seen both Apps, so a total of 1 means that the
  // second one uploaded nothing.
  std::size_t uploads = 0;
  for (const auto& r : server.requests()) uploads += r.target == "/ad/v4/magnet/upload";
  EXPECT_EQ(uploads, 1u);
  app::drop_app(std::move(app));
  fs::remove_all(folder);
}

// The accounts' clients are made anew when the proxy or the adapter changes, not only the accounts:
// requests then take the new path, and none leaves while the chosen adapter is not connected.
TEST(AppDebrid, ClientsFollowTheProxyAndTheAdapter) {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  server.reply("/ad/v4/hosts/domains", {.body = R"({"status":"success","data":{"hosts":["hoster.example"]}})"});
  server.reply("/ad/v4/link/unlock", {.body = R"({"status":"success","data":{"link":")" + server.url("/f.bin") + R"("}})"});
  const fs::path folder = fixture::make_temp_folder("app-debrid-net");
  const auto link = *url::Url::parse("https://hoster.example/f");
  auto app = debrid_app(runtime, server, folder);
  ASSERT_TRUE(wait_until([&] { return !app->debrid->registry->hosts(7).empty(); }));

  const fixture::SquidServer squid;
  zdtest::use_manual_proxy(app->settings, "127.0.0.1", squid.port());
  // One logic step is enough to notice the changed settings: it runs the adapter, debrid and
  // network stages one after another.
  app::logic_step(*app);
  // unlocker_for needs the host list, so the test makes sure of it again after the step.
  ASSERT_TRUE(wait_until([&] { return !app->debrid->registry->hosts(7).empty(); }));
  const auto unlocker = app_debrid::unlocker_for(*app, link);
  ASSERT_TRUE(unlocker);
  // The outer value() is the runtime's own result. What remains is either an error or an answer
  // that may itself be empty, hence the two checks in the next line.
  const auto unlocked = rt::block_on(runtime, (*unlocker)(link)).value();
  ASSERT_TRUE(unlocked && *unlocked) << (unlocked ? "" : download::display_error(unlocked.error()));
  // The proxy may write its log line after the answer has already arrived, so the log is read
  // until the line shows up.
  EXPECT_TRUE(wait_until([&] { return squid.access_log().find("/ad/v4/link/unlock") != std::string::npos; }, 10s))
      << squid.access_log();

  // An adapter that is not there. (A refresh of the hosts that left through the proxy before may
  // still arrive: the link's own requests are what must not leave.)
  const auto unlocks = [&] {
    // Counts unlock requests only, so that a late host list request does not upset the comparison.
    return std::ranges::count_if(server.requests(), [](const auto& r) { return r.target.find("/link/unlock") != std::string::npos; });
  };
  app->settings.net_adapter = "zd-gone0";
  // Taken before the step, so any unlock request caused by the step or by unlocker_for would show
  // as a difference.
  const auto asked = unlocks();
  app::logic_step(*app);
  // A missing adapter still leaves a choice in the App, since follow_adapter resets it only when
  // none is chosen. The accounts can thus tell "not connected" from "no adapter set" and refuse
  // the link.
  ASSERT_TRUE(app->adapter_choice);
  EXPECT_FALSE(app_debrid::unlocker_for(*app, link));
  EXPECT_EQ(unlocks(), asked);
  app->settings.net_adapter = "";
  app::logic_step(*app);
  // The link may not be taken right after the step, so this is waited for.
  EXPECT_TRUE(wait_until([&] { return app_debrid::unlocker_for(*app, link) != nullptr; }, 10s));
  app::drop_app(std::move(app));
  fs::remove_all(folder);
}

TEST(AppDebrid, MagnetFileNames) {
  // Plus signs and percent codes are decoded, and a slash that comes out of decoding turns into
  // "_", so a name cannot reach into another folder. The first dn wins, a key that merely ends in
  // dn does not count, and what follows "#" is ignored. A name that is missing, or has nothing but
  // blanks and dots, becomes "torrent".
  const std::pair<const char*, const char*> kCases[] = {
      {"magnet:?xt=urn:btih:ab&dn=My+File%20%281%29.iso", "My File (1).iso"},
      {"magnet:?xt=urn:btih:ab&dn=", "torrent"},
      {"magnet:?xt=urn:btih:ab", "torrent"},
      {"magnet:?dn=%20.%20&xt=urn:btih:ab", "torrent"},
      {"magnet:?dn=a%2Fb&dn=second", "a_b"},
      {"magnet:?xdn=wrong&dn=right#dn=frag", "right"},
  };
  for (const auto& [magnet, want] : kCases) {
    SCOPED_TRACE(magnet);
    EXPECT_EQ(app::magnet_file_name(magnet), want);
  }
}

// The add window is the fallback whenever debrid cannot take the source by itself. The same App
// goes through the cases in turn, so each one first has to undo what the one before it left.
TEST(AppDebrid, TorrentIntakeWaitsForTheAddWindowWithoutAnAccount) {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  const fs::path folder = fixture::make_temp_folder("app-magnet-none");
  auto app = debrid_app(runtime, server, folder);
  // debrid_app has already applied its account, so the change must be applied again for the
  // registry to lose it.
  app->settings.debrid_accounts.clear();
  app_debrid::apply_debrid_settings(*app);

  // No signed-in account: the add window opens with the link; a second source is dropped.
  app::intake_torrent(*app, kMagnet, std::nullopt);
  EXPECT_TRUE(app->items.empty());
  ASSERT_TRUE(app->slots->torrent_add_dialog);
  EXPECT_EQ(app->slots->torrent_add_dialog->source, kMagnet);
  app::intake_torrent(*app, "magnet:?xt=urn:btih:ffff", std::nullopt);
  EXPECT_EQ(app->slots->torrent_add_dialog->source, kMagnet);

  // With an account, a .torrent address with its request settings and a call without a source
  // still go to the window.
  app->settings.debrid_accounts = {alldebrid_account()};
  app_debrid::apply_debrid_settings(*app);
  // An open window keeps its first source, as just checked, so it has to be closed or the next
  // call would change nothing.
  app->slots->torrent_add_dialog.reset();
  // Even an empty RequestSetup counts as given and must be handed on to the window.
  app::intake_torrent(*app, "https://a.example/x.torrent", app::RequestSetup{});
  ASSERT_TRUE(app->slots->torrent_add_dialog);
  EXPECT_TRUE(app->slots->torrent_add_dialog->request);
  app->slots->torrent_add_dialog.reset();
  app::intake_torrent(*app, std::nullopt, std::nullopt);
  ASSERT_TRUE(app->slots->torrent_add_dialog);
  EXPECT_EQ(app->slots->torrent_add_dialog->source, std::nullopt);

  // Debrid switched off for torrents: the magnet link waits in the window too.
  app->slots->torrent_add_dialog.reset();
  // Needs no new apply_debrid_settings: the intake goes by the setting, though the account is
  // still signed in.
  app->settings.debrid_torrents = false;
  app::intake_torrent(*app, kMagnet, std::nullopt);
  EXPECT_TRUE(app->items.empty());
  EXPECT_TRUE(app->slots->torrent_add_dialog);
  app::drop_app(std::move(app));
  fs::remove_all(folder);
}

TEST(AppDebrid, StopCutsTheDelayedLinkWaitShort) {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  server.serve("/direct/file.bin", {.size = 5000});
  server.reply("/ad/v4/hosts/domains", {.body = R"({"status":"success","data":{"hosts":["hoster.example"]}})"});
  // Answers a single request. The next unlock, after the download is started again, gets the
  // direct address registered below.
  server.reply("/ad/v4/link/unlock",
               {.body = R"({"status":"success","data":{"link":"","filename":"file.bin","filesize":5000,"delayed":55}})",
                .times = 1});
  server.reply("/ad/v4/link/unlock",
               {.body = R"({"status":"success","data":{"link":")" + server.url("/direct/file.bin") + R"(","filename":"file.bin","filesize":5000}})"});
  // The service asks for a minute: the hook would sleep 15 s before asking again.
  server.reply("/ad/v4/link/delayed", {.body = R"({"status":"success","data":{"status":1,"time_left":60}})"});
  const fs::path folder = fixture::make_temp_folder("app-delayed");
  auto app = debrid_app(runtime, server, folder);
  ASSERT_TRUE(wait_until([&] { return !app->debrid->registry->hosts(7).empty(); }));

  store::Item item;
  item.id = app->next_id++;
  item.url = *url::Url::parse("https://hoster.example/file/abc");
  item.status = store::DownloadStatus::stopped;
  app::set_destination(item, folder / "file.bin");
  app->items.push_back(app::ListEntry{.item = item});
  // A download set to go directly never takes the account's way.
  auto direct = item;
  // Changes only the copy; `item` keeps to the account's way and is the one started below.
  direct.direct = true;
  EXPECT_FALSE(app_debrid::unlock_hook(*app, direct));
  EXPECT_TRUE(app_debrid::unlock_hook(*app, item));

  app::start_download(*app, item.id, false);
  auto* entry = app::find_entry(*app, item.id);
  ASSERT_TRUE(entry && entry->job);
  // The log line proves that the job has reached the delayed wait. A stop before that point would
  // end some other step and test nothing of the wait.
  ASSERT_TRUE(wait_until([&] {
    EXPECT_FALSE(app::poll_job(*app, *entry));
    return has_line(entry->item, "AllDebrid is preparing the link (about 60 s)");
  }));
  // Noted before the stop, so the measured time includes the whole winding down.
  const auto stopped_at = std::chrono::steady_clock::now();
  app::stop_job(*entry);
  ASSERT_TRUE(wait_until([&] { return app::poll_job(*app, *entry); }));
  // Well below the 15 s sleep, so it passes only if the stop breaks into that sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 5s);
  EXPECT_EQ(entry->item.status, store::DownloadStatus::stopped) << entry->item.error.value_or("");

  // Started again, the link comes at once and the download's log names the service that unlocked it.
  app::start_download(*app, item.id, false);
  // `entry` is still good: no row has come or gone since it was looked up.
  ASSERT_TRUE(entry->job);
  ASSERT_TRUE(wait_until([&] { return app::poll_job(*app, *entry); }));
  EXPECT_EQ(entry->item.status, store::DownloadStatus::complete) << entry->item.error.value_or("");
  // 5000 / 1024 = 4.88, the size in the text. The function after << runs only when the check fails
  // and then prints the whole log, which shows what was written in place of the expected line.
  EXPECT_TRUE(has_line(entry->item, "Unlocked through AllDebrid: file.bin (4.88 KB), from 127.0.0.1")) << [&] {
    std::string all;
    for (const auto& line : entry->item.log) all += line.text + "\n";
    return all;
  }();
  app::drop_app(std::move(app));
  fs::remove_all(folder);
}

// The server fails two of the three host lists, AllDebrid's with 429 and Real-Debrid's with 503,
// and answers Premiumize's. Which accounts a run is given therefore decides between a direct
// fetch, a failure and an unlock.
TEST(AppDebrid, CommandLineUnlocker) {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  server.reply("/ad/v4/hosts/domains", {.status = 429, .body = R"({"status":"error","error":{"code":"TOO_MANY_REQUESTS","message":"slow"}})"});
  server.reply("/rest/1.0/hosts/domains", {.status = 503, .body = "down"});
  server.reply("/api/services/list", {.body = R"({"status":"success","directdl":["pm-host.example"],"aliases":{}})"});
  const auto token = [](const char* key) { return debrid::credential_text(debrid::TokenCredential{key}); };
  const settings::DebridAccount rd{.id = 1, .service = ServiceKind::real_debrid, .enabled = true, .user = "", .state = "", .secret = token("rk")};
  const settings::DebridAccount pm{.id = 2, .service = ServiceKind::premiumize, .enabled = true, .user = "", .state = "", .secret = token("pk")};
  auto ad = alldebrid_account();
  // Runs the choice to its end for one set of accounts. `settings` is a local that lives until
  // block_on returns, so the work can refer to it all the while.
  const auto run = [&](std::vector<settings::DebridAccount> accounts, const char* address) {
    settings::Settings settings;
    settings.debrid_on = true;
    settings.debrid_accounts = std::move(accounts);
    return rt::block_on(runtime, app_debrid::cli_unlocker_with(runtime, settings, download::default_options(),
                                                               *url::Url::parse(address), bases_of(server)))
        .value();
  };

  // No enabled account: fetched directly without a single request.
  auto disabled = ad;
  // Changed on a copy, as `ad` must stay enabled for the failure case below.
  disabled.enabled = false;
  EXPECT_TRUE(std::holds_alternative<app_debrid::CliDirect>(run({disabled}, "https://pm-host.example/f")));
  // Has to be checked before the other runs, because the server's record of requests only grows.
  EXPECT_TRUE(server.requests().empty());

  // AllDebrid's list failed and no other account takes the address.
  const auto failed = run({ad}, "https://pm-host.example/f");
  ASSERT_TRUE(std::holds_alternative<app_debrid::CliFailure>(failed));
  // The 429 answer gives no time to wait, hence the nullopt in the expected error.
  EXPECT_EQ(std::get<app_debrid::CliFailure>(failed).text,
            "AllDebrid didn't say which file hosts it takes (" +
                debrid::display_error_kind(debrid::DebridErrorKind::too_many_requests(std::nullopt)) + ")");

  // Premiumize takes the address although Real-Debrid's list failed.
  const auto through = run({rd, pm}, "https://www.pm-host.example/f");
  ASSERT_TRUE(std::holds_alternative<app_debrid::CliUnlock>(through));
  EXPECT_EQ(std::get<app_debrid::CliUnlock>(through).service, "Premiumize");
  EXPECT_TRUE(std::get<app_debrid::CliUnlock>(through).unlocker);
  // Here the only list was read and lacks the host, so the answer is certain and the address is
  // fetched directly, unlike the failed list above.
  EXPECT_TRUE(std::holds_alternative<app_debrid::CliDirect>(run({pm}, "https://elsewhere.example/f")));
}

}  // namespace
