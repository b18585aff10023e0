/*
 * Checks what a single look at a transfer reports for the three services, using a fixture server
 * with scripted replies. One call to check builds an account, runs wait_for_transfer to its end
 * and returns progress, a ready transfer with its files, or an error. Repeated calls in a test
 * walk a transfer through its stages as the queued replies are used up. The file links are
 * compared as text and are not downloaded.
 */
#include <gtest/gtest.h>

#include "core/runtime.h"
#include "debrid/wait_for_transfer.h"
#include "debrid/tests/service_hub_fixture.h"
#include "testing/fixture_server.h"

namespace {

using debrid::DebridError;
using debrid::DebridErrorKind;
using debrid::ServiceKind;
using C = DebridErrorKind::Code;

struct TransferServices {
  rt::Runtime runtime;
  fixture::FixtureServer server;
  std::shared_ptr<debrid::ServiceHub> hub = std::make_shared<debrid::ServiceHub>();

  TransferServices() {
    zdtest::serve_hub_from(*hub, runtime, server);
  }
  // A new account is made for each call, so what carries over between calls is in the hub and the
  // server. The account is a local that the coroutine works on, which is fine because block_on
  // returns only after the coroutine has ended.
  debrid::TransferStatus check(ServiceKind service, std::string id) {
    debrid::AccountClient account(1, service, debrid::TokenCredential{"key"}, hub);
    return rt::block_on(runtime, debrid::wait_for_transfer(account, std::move(id), {})).value();
  }
};

TEST(WaitForTransfer, AllDebridProgressThenFiles) {
  TransferServices s;
  // Here "magnets" is a single object, while the next status reply has an array; both forms must
  // be read. The fraction is 50 / 200 = 0.25.
  s.server.reply("/ad/v4.1/magnet/status",
                 {.body = R"({"status":"success","data":{"magnets":{"filename":"T","size":200,"status":"Downloading","statusCode":1,"downloaded":50}}})",
                  .times = 1});
  EXPECT_EQ(s.check(ServiceKind::all_debrid, "42"), debrid::TransferStatus(debrid::TransferProgress{"Downloading", true, 0.25f}));
  EXPECT_EQ(s.server.requests().back().body, "id=42");

  // This reply has no times limit, so the later checks up to the refused id find the magnet ready,
  // and just the files reply changes between them.
  s.server.reply("/ad/v4.1/magnet/status", {.body = R"({"status":"success","data":{"magnets":[{"filename":"T","statusCode":4}]}})"});
  s.server.reply("/ad/v4/magnet/files",
                 {.body = R"({"status":"success","data":{"magnets":[{"files":[{"n":"A","e":[{"n":"x","s":1,"l":"https://h/x"}]},{"n":"z","s":3,"l":"https://h/z"}]}]}})",
                  .times = 1});
  EXPECT_EQ(s.check(ServiceKind::all_debrid, "42"),
            debrid::TransferStatus(debrid::ReadyTransfer{"T", {{"A/x", "https://h/x", 1}, {"z", "https://h/z", 3}}}));
  // The last request is the one for the files, which takes its id as "id[]", encoded here, unlike
  // the plain "id" of the status request.
  EXPECT_EQ(s.server.requests().back().body, "id%5B%5D=42");

  // The envelope says success, but the magnet inside it carries an error, and that error decides
  // the result.
  s.server.reply("/ad/v4/magnet/files", {.body = R"({"status":"success","data":{"magnets":[{"error":{"code":"MAGNET_INVALID_ID"}}]}})", .times = 1});
  EXPECT_EQ(s.check(ServiceKind::all_debrid, "42"), debrid::TransferStatus(DebridError(DebridErrorKind::of(C::FileUnavailable))));
  // One file without a link fails the whole transfer, so that it is not taken as ready with a file
  // missing.
  s.server.reply("/ad/v4/magnet/files", {.body = R"({"status":"success","data":{"magnets":[{"files":[{"n":"e","l":""}]}]}})", .times = 1});
  EXPECT_EQ(s.check(ServiceKind::all_debrid, "42"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("the service gave no link for e"))));
  // The file's path is the service's text: shown without its control characters.
  s.server.reply("/ad/v4/magnet/files",
                 {.body = R"({"status":"success","data":{"magnets":[{"files":[{"n":"d\u001b[2J","e":[{"n":"f\r\ng\u0007","l":""}]}]}]}})",
                  .times = 1});
  EXPECT_EQ(s.check(ServiceKind::all_debrid, "42"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("the service gave no link for d[2J/f  g"))));
  // Nothing is left of this name after cleaning, so the message says "a file" instead.
  s.server.reply("/ad/v4/magnet/files", {.body = R"({"status":"success","data":{"magnets":[{"files":[{"n":"\u0001","l":""}]}]}})", .times = 1});
  EXPECT_EQ(s.check(ServiceKind::all_debrid, "42"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("the service gave no link for a file"))));
  EXPECT_EQ(s.check(ServiceKind::all_debrid, "4/2"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("the service gave an id Zaro can't use"))));
}

TEST(WaitForTransfer, PremiumizeFolders) {
  TransferServices s;
  s.server.reply("/api/transfer/list",
                 {.body = R"({"status":"success","transfers":[{"id":"ABC","name":"T","status":"finished","folder_id":"f0"}]})"});
  s.server.reply("/api/folder/list?id=f0",
                 {.body = R"({"status":"success","content":[{"name":"a","link":"https://h/a","size":1},{"name":"F1","type":"folder","id":"f1"},{"name":"F2","type":"folder","id":"f2"}]})"});
  s.server.reply("/api/folder/list?id=f1", {.body = R"({"status":"success","content":[{"name":"b","link":"https://h/b"}]})"});
  s.server.reply("/api/folder/list?id=f2", {.body = R"({"status":"success","content":[{"name":"c","link":"https://h/c"}]})"});
  // Files of the listed folder come first, then its subfolders with the last one found opened
  // first, hence F2 before F1. The root folder adds nothing to the paths, and a missing size
  // becomes 0.
  EXPECT_EQ(s.check(ServiceKind::premiumize, "ABC"),
            debrid::TransferStatus(debrid::ReadyTransfer{"T", {{"a", "https://h/a", 1}, {"F2/c", "https://h/c", 0}, {"F1/b", "https://h/b", 0}}}));
  // Ids are compared with their case, so "abc" is not found although "ABC" is in the list.
  EXPECT_EQ(s.check(ServiceKind::premiumize, "abc"), debrid::TransferStatus(DebridError(DebridErrorKind::of(C::FileUnavailable))));
}

TEST(WaitForTransfer, PremiumizeNeverReadyWithFilesMissing) {
  TransferServices s;
  // Each look at the clock is a minute later, so the request budget never makes the listing wait.
  s.hub->now = [t = debrid::RateTable::Clock::now()]() mutable { return t += std::chrono::seconds(61); };
  // A chain of 70 nested folders: more than are listed, so the check fails instead of being ready.
  s.server.reply("/api/transfer/list",
                 {.body = R"({"status":"success","transfers":[{"id":"T1","name":"deep","status":"seeding","folder_id":"d0"},{"id":"T2","status":"finished"}]})"});
  // Folder d0 holds a file and d1, d1 holds a file and d2, and so on. Files are therefore found
  // long before the limit is met, which shows that a partial list is not passed off as complete.
  for (int i = 0; i < 70; ++i) {
    s.server.reply("/api/folder/list?id=d" + std::to_string(i),
                   {.body = R"({"status":"success","content":[{"name":"n","link":"https://h/n"},{"name":"d","type":"folder","id":"d)" +
                            std::to_string(i + 1) + R"("}]})"});
  }
  EXPECT_EQ(s.check(ServiceKind::premiumize, "T1"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("the transfer has more folders than Zaro lists"))));
  // T2 is finished but names no folder, so there is nothing to list; ready without files is an
  // error.
  EXPECT_EQ(s.check(ServiceKind::premiumize, "T2"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("the service listed no files for this transfer"))));
}

TEST(WaitForTransfer, RealDebridChecks) {
  TransferServices s;
  // Finding the torrent waiting for a selection makes the check choose all files itself and report
  // "files chosen" at once. The last request is then the selection, not another look at the
  // torrent.
  s.server.reply("/rest/1.0/torrents/info/ABC-12_x",
                 {.body = R"({"filename":"T","status":"waiting_files_selection","progress":0,"files":[],"links":[]})", .times = 1});
  s.server.reply("/rest/1.0/torrents/selectFiles/ABC-12_x", {.status = 204, .times = 1});
  EXPECT_EQ(s.check(ServiceKind::real_debrid, "ABC-12_x"), debrid::TransferStatus(debrid::TransferProgress{"files chosen", true, 0}));
  EXPECT_EQ(s.server.requests().back().body, "files=all");
  s.server.reply("/rest/1.0/torrents/info/ABC-12_x",
                 {.body = R"({"filename":"T","status":"downloading","progress":42.5,"files":[],"links":[]})", .times = 1});
  // The service counts in percent, so 42.5 becomes 0.425.
  EXPECT_EQ(s.check(ServiceKind::real_debrid, "ABC-12_x"), debrid::TransferStatus(debrid::TransferProgress{"downloading", true, 0.425f}));
  // Unknown to the service, refused id, an unreadable answer.
  s.server.reply("/rest/1.0/torrents/info/gone", {.status = 404, .body = R"({"error":"unknown_ressource","error_code":7})"});
  EXPECT_EQ(s.check(ServiceKind::real_debrid, "gone"), debrid::TransferStatus(DebridError(DebridErrorKind::of(C::FileUnavailable))));
  // The unchanged count proves that an id with a slash is refused before anything is sent; in the
  // request path it would read as a further segment.
  const auto before = s.server.requests().size();
  EXPECT_EQ(s.check(ServiceKind::real_debrid, "12/34"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("the service gave an id Zaro can't use"))));
  EXPECT_EQ(s.server.requests().size(), before);
  // The status appears twice with different values, and the check reports an error rather than
  // picking one.
  s.server.reply("/rest/1.0/torrents/info/odd", {.body = R"({"status":"downloaded","status":"x"})"});
  EXPECT_EQ(s.check(ServiceKind::real_debrid, "odd"),
            debrid::TransferStatus(DebridError(DebridErrorKind::other("an answer Zaro can't read"))));

  // A device sign-in's refused token is renewed once.
  s.server.reply("/oauth/v2/token", {.body = R"({"access_token":"t","expires_in":3600,"refresh_token":"r"})"});
  s.server.reply("/rest/1.0/torrents/info/R", {.status = 401, .body = R"({"error_code":8})", .times = 1});
  s.server.reply("/rest/1.0/torrents/info/R", {.body = R"({"filename":"T","status":"queued","progress":0,"files":[],"links":[]})"});
  // Built here rather than through check, because check uses a plain key and a key can't be
  // renewed.
  debrid::AccountClient account(9, ServiceKind::real_debrid, debrid::OauthCredential{"a", "b", "c"}, s.hub);
  EXPECT_EQ(rt::block_on(s.runtime, debrid::wait_for_transfer(account, "R", {})).value(),
            debrid::TransferStatus(debrid::TransferProgress{"queued", true, 0}));
  std::size_t tokens = 0;
  for (const auto& r : s.server.requests()) tokens += r.target == "/oauth/v2/token";
  // One request fetched the first token and one replaced it after the 401.
  EXPECT_EQ(tokens, 2u);
}

}  // namespace
