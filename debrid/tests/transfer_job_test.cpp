/*
 * Runs whole transfer jobs, from a magnet or a recorded transfer id to files on disk, with one
 * scripted server as the services and nginx as the file host. A job sends the magnet if it has no
 * usable id, polls the service until the torrent is ready, unlocks and downloads the files, and on
 * success asks the service to drop the transfer. Tests start a job, wait for its end state, then
 * compare its snapshot, the files and the recorded requests. The job runs alongside the test, so
 * anything seen before its end has to be waited for or read under the shared lock.
 */
#include <gtest/gtest.h>

#include "core/form_text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/runtime.h"
#include "debrid/engine_fault.h"
#include "debrid/transfer_flow.h"
#include "debrid/transfer_job.h"
#include "engine/files/state.h"
#include "testing/child_process.h"
#include "debrid/tests/service_hub_fixture.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using debrid::ServiceKind;
using debrid_torrents::EndState;

// These ids link a TransferRequest to an entry in the account registry; an id that isn't
// registered makes the job fail with a sign-in error.
constexpr std::uint64_t kAllDebrid = 1, kPremiumize = 2, kRealDebrid = 3;
const std::string kMagnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=Show";

// Raw handlers return the complete response, so the status line and headers are built here.
// Content-Length is counted from the body, because the unlocked URLs inside it vary in length.
std::string json_answer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The form value of `name` in an x-www-form-urlencoded body, %XX decoded.
std::string form_value(const std::string& body, const std::string& name) {
  const auto at = body.find(name + "=");
  if (at == std::string::npos) return {};
  // For the last field find returns npos; the length then wraps to a huge number and substr clamps
  // it to the end of the body. With "link=abc" the value starts at 5 and gives "abc".
  std::string raw = body.substr(at + name.size() + 1, body.find('&', at) - at - name.size() - 1), out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The bound makes sure both hex digits are there, so a cut-off escape at the end is copied as
    // it stands. For "%2F", i moves on by 2 here and by 1 in the loop, past all three characters.
    if (raw[i] == '%' && i + 2 < raw.size()) {
      out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += raw[i] == '+' ? ' ' : raw[i];
    }
  }
  return out;
}

// The servers and the runtime are members, so they outlive any job a test declares after its
// Fakes. The download folder is removed in the destructor, along with whatever a test left in it.
struct Fakes {
  rt::Runtime runtime;
  fixture::FixtureServer services;
  fixture::NginxServer files;
  std::shared_ptr<debrid::ServiceHub> hub = std::make_shared<debrid::ServiceHub>();
  debrid::AccountRegistry accounts;
  fs::path target = fixture::make_temp_folder("debrid-transfer");

  Fakes() {
    zdtest::serve_hub_from(*hub, runtime, services);
    // The unlocked links lead to the test's own servers, so the hub has to accept local addresses.
    hub->allow_local_links = true;
    accounts.set_accounts({{debrid::TokenCredential{"adkey"}, kAllDebrid, ServiceKind::all_debrid},
                           {debrid::TokenCredential{"pmkey"}, kPremiumize, ServiceKind::premiumize},
                           {debrid::OauthCredential{"cid", "secret", "refresh"}, kRealDebrid, ServiceKind::real_debrid}},
                          hub);
    // Hoster links unlock to the file of the same name on nginx.
    auto unlocked = [this](const fixture::RecordedRequest& r) {
      const std::string link = form_value(r.body, "link");
      return files.url(link.substr(link.rfind('/')));
    };
    services.raw("/ad/v4/link/unlock", [unlocked](const fixture::RecordedRequest& r) {
      return json_answer(R"({"status":"success","data":{"link":")" + unlocked(r) + R"("}})");
    });
    services.raw("/rest/1.0/unrestrict/link", [unlocked](const fixture::RecordedRequest& r) {
      return json_answer(R"({"download":")" + unlocked(r) + R"("})");
    });
  }
  ~Fakes() { fs::remove_all(target); }

  void put(const std::string& name, std::uint64_t size) { fixture::write_pattern_file(files.root() / name, size); }

  // Without a transfer id the job sends the magnet; with one it first asks the service about that
  // transfer. The 10 ms poll interval keeps tests short where the service needs several polls.
  debrid_torrents::TransferJob start(std::uint64_t account, std::optional<std::string> transfer = std::nullopt) {
    debrid_torrents::TransferRequest request{.options = download::default_options(),
                                             .address = kMagnet,
                                             .folder = target,
                                             .transfer = std::move(transfer),
                                             .poll_interval = 10ms,
                                             .account = account};
    return debrid_torrents::start_transfer_job(runtime, accounts, std::move(request));
  }
  // Compares the whole target, query string included, so a path requested with parameters is not
  // counted under its bare form.
  std::size_t count(std::string_view target_path) const {
    std::size_t n = 0;
    for (const auto& r : services.requests()) n += r.target == target_path;
    return n;
  }
};

// Tries the condition before the first sleep and then about every 5 ms for up to 30 seconds. Once
// it returns true it isn't called again, so a condition may also act, as the cancel in
// StopsAndSpeedLimits does.
template <class Done>
bool wait_until(Done done) {
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Uses EXPECT because an ASSERT can't be used in a function that returns a value. After a timeout
// it returns Running, and the caller's ASSERT_EQ then ends the test.
EndState finish(const debrid_torrents::TransferJob& job) {
  EXPECT_TRUE(wait_until([&] { return debrid_torrents::end_state(job) != EndState::Running; }));
  return debrid_torrents::end_state(job);
}

// Also checks that message numbers start at 1 and rise without gaps, so every test that reads the
// lines tests the numbering too.
std::vector<std::string> texts(const download::DownloadProgress& progress) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < progress.messages.size(); ++i) {
    EXPECT_EQ(progress.messages[i].seq, i + 1);
    out.push_back(progress.messages[i].text);
  }
  return out;
}
bool has(const std::vector<std::string>& lines, std::string_view line) {
  return std::ranges::find(lines, line) != lines.end();
}

TEST(TransferJob, AllDebridMagnetToFilesAndRestart) {
  Fakes f;
  f.put("a.bin", 1000);
  f.put("c.bin", 3000);
  f.services.reply("/ad/v4/magnet/upload", {.body = R"({"status":"success","data":{"magnets":[{"id":42}]}})"});
  // The first two polls see 50 of 100 bytes, which gives the 50% line; from the third on, the
  // answer below reports the torrent as ready.
  f.services.reply("/ad/v4.1/magnet/status",
                   {.body = R"({"status":"success","data":{"magnets":{"filename":"Show","size":100,"status":"Downloading","statusCode":1,"downloaded":50}}})",
                    .times = 2});
  f.services.reply("/ad/v4.1/magnet/status", {.body = R"({"status":"success","data":{"magnets":{"filename":"Show","statusCode":4}}})"});
  // Folders nest through "e", and files carry a size and a link. The outer "Show" equals the
  // transfer's name, so it is used once: Show/sub/c.bin, not Show/Show/sub/c.bin.
  f.services.reply("/ad/v4/magnet/files",
                   {.body = R"({"status":"success","data":{"magnets":[{"files":[{"n":"Show","e":[{"n":"a.bin","s":1000,"l":"https://hoster.example/a.bin"},{"n":"sub","e":[{"n":"c.bin","s":3000,"l":"https://hoster.example/c.bin"}]}]}]}]}})"});
  f.services.reply("/ad/v4/magnet/delete", {.body = R"({"status":"success","data":{"message":"removed"}})"});

  auto job = f.start(kAllDebrid);
  // The service's id is known only once the service answered the upload (which may already be
  // the case: the job runs on from its start).
  if (debrid_torrents::transfer_id(job)) EXPECT_GE(f.count("/ad/v4/magnet/upload"), 1u);
  ASSERT_EQ(finish(job), EndState::Completed);
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "Show/a.bin", 1000));
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "Show/sub/c.bin", 3000));
  EXPECT_EQ(debrid_torrents::transfer_id(job), "42");
  // The service stage describes only the wait for the service, so it is gone once the job has
  // ended.
  EXPECT_EQ(debrid_torrents::service_stage(job), std::nullopt);
  auto progress = debrid_torrents::snapshot(job);
  EXPECT_EQ(progress.stage, download::DownloadStage::Complete);
  EXPECT_EQ(progress.size, 4000u);
  EXPECT_EQ(progress.downloaded, 4000u);
  EXPECT_EQ(progress.path, f.target / "Show");
  const auto lines = texts(progress);
  // Guards the indexing below: with fewer lines the test stops here instead of reading past the
  // end.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "Sent to AllDebrid");
  EXPECT_EQ(lines[1], "AllDebrid is downloading the torrent: Downloading, 50%");
  EXPECT_EQ(lines[2], "AllDebrid has the torrent: 2 file(s), downloading them");  // the same line once
  EXPECT_EQ(lines.back(), "Removed from AllDebrid's list");
  // The field name is magnets[] with its brackets encoded. The magnet has to be encoded too, or
  // its own & would end the field early.
  EXPECT_EQ(f.services.requests().front().body, "magnets%5B%5D=" + form::encode({{"", kMagnet}}).substr(1));
  EXPECT_EQ(f.services.requests().back().body, "id=42");
  EXPECT_EQ(f.services.requests().back().header("Authorization"), "Bearer adkey");

  // Started again with the recorded id: nothing is sent, a finished file is skipped, a file of
  // another size is not overwritten, and a missing one is fetched again.
  fs::remove(f.target / "Show/sub/c.bin");
  // One byte short of the listed 1000, so this can't pass for the finished download; the job has
  // to leave it alone and write "a (1).bin" beside it.
  fixture::write_pattern_file(f.target / "Show/a.bin", 999);
  fs::create_directories(f.target / "Show/sub/c.bin");  // a folder in the way
  const auto unlocks = f.count("/ad/v4/link/unlock");
  auto again = f.start(kAllDebrid, "42");
  // The id came with the request, so it is there at once, before the service has answered
  // anything.
  EXPECT_EQ(debrid_torrents::transfer_id(again), "42");
  ASSERT_EQ(finish(again), EndState::Completed);
  EXPECT_EQ(f.count("/ad/v4/magnet/upload"), 1u);
  EXPECT_FALSE(has(texts(debrid_torrents::snapshot(again)), "Sent to AllDebrid"));
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "Show/a.bin", 999));
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "Show/a (1).bin", 1000));
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "Show/sub/c (1).bin", 3000));
  // Both files are fetched again, one unlock each: a.bin has the wrong size and c.bin is now a
  // folder.
  EXPECT_EQ(f.count("/ad/v4/link/unlock"), unlocks + 2);

  // A third run finds both files finished and fetches nothing.
  auto third = f.start(kAllDebrid, "42");
  ASSERT_EQ(finish(third), EndState::Completed);
  EXPECT_EQ(f.count("/ad/v4/link/unlock"), unlocks + 2);
  // Files found finished count as downloaded, so the total is again 1000 + 3000 with nothing
  // fetched. The job also has to recognise the "(1)" names, or each restart would add another
  // copy.
  EXPECT_EQ(debrid_torrents::snapshot(third).downloaded, 4000u);
}

TEST(TransferJob, PremiumizeResendsForAnUnknownTransfer) {
  Fakes f;
  f.put("one.iso", 5000);
  f.services.reply("/api/transfer/create", {.body = R"({"status":"success","id":"PM1","name":"one","type":"torrent"})"});
  // The first of these two answers is spent on looking for "OLD", which isn't in the list, so the
  // magnet is sent. The second shows the new transfer PM1 at 0.34, reported as 30%.
  f.services.reply("/api/transfer/list",
                   {.body = R"({"status":"success","transfers":[{"id":"PM1","name":"one","status":"running","progress":0.34}]})", .times = 2});
  f.services.reply("/api/transfer/list",
                   {.body = R"({"status":"success","transfers":[{"id":"PM1","name":"one","status":"finished","file_id":"F1"}]})"});
  // The server matches the target with its query, so this answer is given only if the job asks
  // with the file_id from the finished transfer.
  f.services.reply("/api/item/details?id=F1",
                   {.body = R"({"status":"success","name":"one.iso","size":5000,"link":")" + f.files.url("/one.iso") + R"("})"});
  // A failed delete comes after the files are complete, so the job still ends as Completed and
  // only leaves a message.
  f.services.reply("/api/transfer/delete", {.status = 500, .body = "oops"});

  auto job = f.start(kPremiumize, "OLD");
  ASSERT_EQ(finish(job), EndState::Completed);
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "one.iso", 5000));
  EXPECT_EQ(debrid_torrents::transfer_id(job), "PM1");
  const auto progress = debrid_torrents::snapshot(job);
  // With a single file the path is the file itself, straight in the target folder; with several it
  // is the torrent's folder.
  EXPECT_EQ(progress.path, f.target / "one.iso");
  const auto lines = texts(progress);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Premiumize no longer has the transfer; sending the magnet again");
  EXPECT_EQ(lines[1], "Sent to Premiumize");
  EXPECT_EQ(lines[2], "Premiumize is downloading the torrent: running, 30%");
  EXPECT_EQ(lines.back(), "Not removed from Premiumize's list: it isn't responding");
  EXPECT_EQ(f.services.requests().back().body, "id=PM1");
}

TEST(TransferJob, RealDebridChoosesFilesRenewsAndDeletes) {
  Fakes f;
  f.put("x.bin", 2000);
  f.put("y.bin", 10);
  f.services.reply("/oauth/v2/token", {.body = R"({"access_token":"tok","expires_in":3600,"refresh_token":"r"})"});
  // The first addMagnet is refused with an expired token, so the job has to get a new one and send
  // the request again. That makes two token requests in all: one at the start and one after the
  // 401.
  f.services.reply("/rest/1.0/torrents/addMagnet", {.status = 401, .body = R"({"error":"bad_token","error_code":8})", .times = 1});
  f.services.reply("/rest/1.0/torrents/addMagnet", {.status = 201, .body = R"({"id":"RD-1","uri":"x"})"});
  // The torrent waits until files are chosen, so the job has to post selectFiles before it polls
  // again; the next info answer already shows it downloaded.
  f.services.reply("/rest/1.0/torrents/info/RD-1",
                   {.body = R"({"filename":"Pack","status":"waiting_files_selection","progress":0,"files":[],"links":[]})", .times = 1});
  f.services.reply("/rest/1.0/torrents/selectFiles/RD-1", {.status = 204});
  // There are three files but only two links, because links exist for selected files alone. They
  // pair up in order: x.bin with the first, y.bin with the second, and skip.txt with none.
  f.services.reply("/rest/1.0/torrents/info/RD-1",
                   {.body = R"({"filename":"Pack","status":"downloaded","progress":100,"files":[{"id":1,"path":"/Pack/x.bin","bytes":2000,"selected":1},{"id":2,"path":"/Pack/skip.txt","bytes":1,"selected":0},{"id":3,"path":"/Pack/y.bin","bytes":10,"selected":1}],"links":["https://hoster.example/x.bin","https://hoster.example/y.bin"]})"});
  f.services.reply("/rest/1.0/torrents/delete/RD-1", {.status = 204});

  auto job = f.start(kRealDebrid);
  ASSERT_EQ(finish(job), EndState::Completed) << debrid_torrents::snapshot(job).error_text.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "Pack/x.bin", 2000));
  EXPECT_TRUE(fixture::file_matches_pattern(f.target / "Pack/y.bin", 10));
  EXPECT_EQ(f.count("/oauth/v2/token"), 2u);
  // One local copy, so that the iterator found below and its end() belong to the same list.
  const auto requests = f.services.requests();
  const auto select = std::ranges::find(requests, "/rest/1.0/torrents/selectFiles/RD-1", &fixture::RecordedRequest::target);
  ASSERT_NE(select, requests.end());
  EXPECT_EQ(select->body, "files=all");
  EXPECT_EQ(requests.back().method, "DELETE");
  EXPECT_EQ(requests.back().target, "/rest/1.0/torrents/delete/RD-1");
  EXPECT_EQ(requests.back().header("Authorization"), "Bearer tok");
  const auto lines = texts(debrid_torrents::snapshot(job));
  EXPECT_TRUE(has(lines, "Real-Debrid is downloading the torrent: files chosen, 0%"));
  EXPECT_TRUE(has(lines, "Removed from Real-Debrid's list"));
}

TEST(TransferJob, FailuresKeepTheTransfer) {
  Fakes f;
  // No such account: failed before any request, without a service name.
  auto orphan = f.start(77);
  // This case comes first because it checks that the server has recorded no request at all, which
  // later jobs would spoil.
  ASSERT_EQ(finish(orphan), EndState::Failed);
  auto progress = debrid_torrents::snapshot(orphan);
  EXPECT_EQ(progress.error_text, "sign in again");
  ASSERT_TRUE(progress.error);
  EXPECT_EQ(debrid::refusal_kind(*progress.error), debrid::DebridErrorKind::of(debrid::DebridErrorKind::Code::SignIn));
  EXPECT_TRUE(f.services.requests().empty());

  // A path that climbs out of the target folder.
  f.services.reply("/api/transfer/list",
                   {.body = R"({"status":"success","transfers":[{"id":"T1","name":"evil","status":"finished","folder_id":"d"}]})"});
  // One bad name fails the whole job, even though the second file's name is fine, and the finished
  // transfer stays with the service.
  f.services.reply("/api/folder/list?id=d",
                   {.body = R"({"status":"success","content":[{"name":"../x.bin","link":"https://h/x","size":1},{"name":"ok","link":"https://h/y"}]})"});
  auto unsafe = f.start(kPremiumize, "T1");
  ASSERT_EQ(finish(unsafe), EndState::Failed);
  EXPECT_EQ(debrid_torrents::snapshot(unsafe).error_text, "a file's name can't be written safely: ../x.bin");
  EXPECT_EQ(debrid_torrents::transfer_id(unsafe), "T1");
  EXPECT_EQ(f.count("/api/transfer/delete"), 0u);
  // This is where "../x.bin" would land if it were simply joined to the target folder.
  EXPECT_FALSE(fs::exists(f.target.parent_path() / "x.bin"));

  // The service refuses to unlock a file: the engine's download ends with the service's refusal.
  f.services.reply("/ad/v4.1/magnet/status", {.body = R"({"status":"success","data":{"magnets":{"filename":"G","statusCode":4}}})"});
  f.services.reply("/ad/v4/magnet/files",
                   {.body = R"({"status":"success","data":{"magnets":[{"files":[{"n":"gone.bin","s":5,"l":"https://hoster.example/gone.bin"}]}]}})"});
  // Takes the place of the unlock handler that Fakes set up, which would have answered with an
  // nginx URL.
  f.services.reply("/ad/v4/link/unlock", {.body = R"({"status":"error","error":{"code":"LINK_DOWN","message":"dead"}})"});
  auto refused = f.start(kAllDebrid, "9");
  ASSERT_EQ(finish(refused), EndState::Failed);
  progress = debrid_torrents::snapshot(refused);
  EXPECT_EQ(progress.error_text, "the file is gone or unavailable on the file host");
  ASSERT_TRUE(progress.error);
  // error_text leaves out the service, while display_error on the same error puts its name in
  // front.
  EXPECT_EQ(download::display_error(*progress.error), "AllDebrid: the file is gone or unavailable on the file host");
  EXPECT_EQ(f.count("/ad/v4/magnet/delete"), 0u);
}

TEST(TransferJob, StopsAndSpeedLimits) {
  Fakes f;
  // Atomic because the test sets it while the server's handler may be reading it.
  std::atomic<bool> ready = false;
  // A handler instead of queued answers, since the number of polls before the switch isn't known;
  // the test decides when the transfer turns finished.
  f.services.raw("/api/transfer/list", [&](const fixture::RecordedRequest&) {
    return json_answer(ready ? R"({"status":"success","transfers":[{"id":"S","name":"slow","status":"finished","file_id":"F"}]})"
                             : R"({"status":"success","transfers":[{"id":"S","name":"slow","status":"queued"}]})");
  });
  // 400000 bytes in pieces of 1000 make 400 pieces, and at 20 ms each one full response takes
  // about 8 seconds. That leaves time to see the download running and to stop it halfway.
  f.services.serve("/slow.bin", {.size = 400'000, .trickle_bytes = 1000, .trickle_interval = 20ms});
  f.services.reply("/api/item/details?id=F",
                   {.body = R"({"status":"success","name":"slow.bin","size":400000,"link":")" + f.services.url("/slow.bin") + R"("})"});

  // Stopped while the service still fetches: the transfer stays, the stage goes.
  auto waiting = f.start(kPremiumize, "S");
  ASSERT_TRUE(wait_until([&] { return debrid_torrents::service_stage(waiting).has_value(); }));
  const auto stage = *debrid_torrents::service_stage(waiting);
  EXPECT_EQ(stage.service, "Premiumize");
  // A queued transfer carries no progress value, so the fraction is marked unknown and the message
  // below has no percentage.
  EXPECT_FALSE(stage.fraction_known);
  // The stage is published a moment before its line reaches the messages: wait for the line.
  EXPECT_TRUE(wait_until(
      [&] { return has(texts(debrid_torrents::snapshot(waiting)), "Premiumize is downloading the torrent: queued"); }));
  debrid_torrents::stop_transfer_job(waiting);
  ASSERT_EQ(finish(waiting), EndState::Stopped);
  EXPECT_EQ(debrid_torrents::service_stage(waiting), std::nullopt);
  // A stop that was asked for is not an error, so no error text is set, and the id is kept for a
  // later start.
  EXPECT_EQ(debrid_torrents::snapshot(waiting).error_text, std::nullopt);
  EXPECT_EQ(debrid_torrents::transfer_id(waiting), "S");

  // A limit set while waiting reaches the file download that follows.
  auto limited = f.start(kPremiumize, "S");
  ASSERT_TRUE(wait_until([&] { return debrid_torrents::service_stage(limited).has_value(); }));
  // No file download exists yet, so the job has to remember the limit and apply it when it starts
  // one. The switch to ready comes after this call, which fixes the order.
  debrid_torrents::set_speed_limit(limited, 50'000);
  ready = true;
  // The job sets and clears this handle while it runs, so it is read under the lock. The returned
  // copy can be used after the lock is released.
  auto running = [&]() -> std::optional<download::DownloadHandle> {
    std::lock_guard lock(limited.shared->mu);
    return limited.shared->download;
  };
  ASSERT_TRUE(wait_until([&] { return running().has_value(); }));
  EXPECT_EQ(download::speed_limit(*running()), 50'000u);
  EXPECT_EQ(debrid_torrents::snapshot(limited).stage, download::DownloadStage::Downloading);
  ASSERT_TRUE(wait_until([&] { return debrid_torrents::snapshot(limited).downloaded > 0; }));
  debrid_torrents::stop_transfer_job(limited);
  ASSERT_EQ(finish(limited), EndState::Stopped);
  // The handle is cleared when the job ends, but the engine's state file stays beside the partial
  // download.
  EXPECT_FALSE(running().has_value());
  EXPECT_TRUE(fs::exists(state::state_file_path(f.target / "slow.bin")));
  EXPECT_EQ(f.count("/api/transfer/delete"), 0u);

  // The file download stopping without a stop of the job is a failure, not a success.
  auto alone = f.start(kPremiumize, "S");
  // The check and the cancel share one lock, so the job can't clear the handle between them.
  // Cancelling the download directly leaves the job's own stop unset, which is what tells this
  // case from a stop by the user.
  ASSERT_TRUE(wait_until([&] {
    std::lock_guard lock(alone.shared->mu);
    if (!alone.shared->download) return false;
    download::cancel(*alone.shared->download);
    return true;
  }));
  ASSERT_EQ(finish(alone), EndState::Failed);
  EXPECT_EQ(debrid_torrents::snapshot(alone).error_text, std::string(debrid_torrents::kStoppedAlone));
}

TEST(TransferJob, SnapshotJoinsMessagesAndOneBar) {
  // Built by hand without a runtime, so nothing else touches the shared state and its fields can
  // be set without the lock.
  debrid_torrents::TransferJob job{.address = kMagnet, .shared = std::make_shared<debrid_torrents::TransferShared>(), .stop = {}};
  job.shared->total = 1000;
  job.shared->done_bytes = 400;
  debrid_torrents::push_message(*job.shared, "one");
  debrid_torrents::push_message(*job.shared, "two");
  auto progress = debrid_torrents::snapshot(job);
  EXPECT_EQ(progress.downloaded, 400u);
  // One segment stands for the whole transfer: it starts at 0, has reached 400 and ends at 1000.
  EXPECT_EQ(progress.segments, (std::vector<state::SavedSegment>{{0, 400, 1000}}));
  EXPECT_EQ(texts(progress), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(progress.stage, download::DownloadStage::Starting);
  // Without a total there is no end for the bar, so both the size and the segment disappear even
  // though done_bytes is still 400.
  job.shared->total.reset();
  job.shared->end = EndState::Failed;
  // The stage is left set on purpose: once the end state is Failed, service_stage has to hide it.
  job.shared->stage = debrid::TransferProgress{"x", true, 0.5f};
  progress = debrid_torrents::snapshot(job);
  EXPECT_EQ(progress.size, std::nullopt);
  EXPECT_TRUE(progress.segments.empty());
  EXPECT_EQ(progress.stage, download::DownloadStage::Failed);
  EXPECT_EQ(debrid_torrents::service_stage(job), std::nullopt);
}

}  // namespace
