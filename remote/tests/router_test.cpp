/*
 * Runs requests through remote::route without sockets, against a real ServiceCore and a thread
 * that plays the application. call() builds a request as a paired or unpaired client would send
 * it, route checks it and hands it through the core's inbox to that thread, and the thread's JSON
 * summary comes back as the response body. Tests therefore see both what the client is told and
 * what reached the application. pair() must run before a test uses a guarded route, since it fills
 * the token that call() sends.
 */
#include "remote/router.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "remote/internal/service_core.h"
#include "testing/child_process.h"

namespace {

using namespace std::chrono_literals;

// A service core with an application stand-in that answers every hand-off with its request's
// JSON-ish summary, so tests see what reached the application.
struct RouterFixture : ::testing::Test {
  RouterFixture() {
    auto [queue, receiver] = ipc::handoff_queue();
    requests.emplace(std::move(receiver));
    core->folder = fixture::make_temp_folder("remote-router");
    core->devices = remote::load_devices(core->folder / "devices.json");
    // The wake callback can be empty because the application thread polls the queue by itself.
    core->inbox = ipc::AppInbox{.queue = queue, .wake = [] {}};
    core->texts = [](std::string_view lang) {
      remote::PageTexts t;
      t.lang = lang.empty() ? "en" : std::string(lang.substr(0, 2));
      t.texts = {{"Add", "Add"}, {".torrent file", ".torrent file"}};
      return t;
    };
    core->answer_limit = 2s;
    context.core = core;
    // route compares this copy with the core's generation; once they differ, requests are answered
    // 503 "stopped".
    context.generation = core->generation;
    context.computer = "mypc";
    app = std::thread([this] {
      while (!quit) {
        // The 50 ms limit bounds how long the thread takes to notice quit when no request comes.
        auto h = requests->recv_for(50ms);
        if (!h) continue;
        seen.push_back(h->request);
        if (h->request.query == "slow") continue;  // never answers
        nlohmann::json j;
        j["from_remote"] = h->from_remote;
        if (h->request.url) j["url"] = *h->request.url;
        if (h->request.action) j["action"] = *h->request.action;
        if (h->request.queue) j["queue"] = *h->request.queue;
        if (h->request.category) j["category"] = *h->request.category;
        j["later"] = h->request.later;
        // Only the number of ids and the torrent's size in bytes are echoed, which keeps answers
        // small for the 10000-id request.
        j["ids"] = h->request.ids.size();
        if (h->request.torrent) j["torrent"] = h->request.torrent->size();
        std::move(*h->answer).send(j.dump());
      }
    });
  }
  ~RouterFixture() override {
    // quit must be set before join, or the loop never ends. The join must come before the members
    // go, since the thread uses requests, seen and quit.
    quit = true;
    app.join();
  }

  remote::Response call(std::string method, std::string target, std::string body = {},
                        remote::Headers extra = {}) {
    remote::Request r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.headers = {{"host", "192.168.1.5:8463"}};
    if (!token.empty()) r.headers.emplace_back("authorization", "Bearer " + token);
    if (!body.empty()) r.headers.emplace_back("content-type", "application/json");
    // Extras are appended, not substituted: an extra "host" gives the request two Host lines.
    for (auto& h : extra) r.headers.push_back(std::move(h));
    r.body = std::move(body);
    r.peer = asio::ip::tcp::endpoint(asio::ip::make_address("192.168.1.9"), 5000);
    return remote::route(context, r);
  }

  void pair() {
    std::string code;
    {
      // The lock ends with this block, before call() enters route, which works on the same pairing
      // state.
      std::lock_guard lock(core->pairing_mu);
      code = core->pairing.new_code(remote::Steady::now());
    }
    const auto r = call("POST", "/api/pair", R"({"code":")" + code + R"(","name":"Phone"})");
    // A failed ASSERT returns from pair() alone; the calling test goes on with an empty token.
    ASSERT_EQ(r.status, 200) << r.body;
    token = nlohmann::json::parse(r.body)["token"];
  }

  std::shared_ptr<remote::ServiceCore> core = std::make_shared<remote::ServiceCore>();
  remote::ServeContext context;
  std::optional<ipc::HandOffReceiver> requests;
  std::vector<ipc::LaunchRequest> seen;
  std::atomic<bool> quit{false};
  std::thread app;
  std::string token;
};

// Returns the first match, or nullopt. The comparison is exact, so names are given in lower case,
// as the responses hold them.
std::optional<std::string> header(const remote::Response& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return std::nullopt;
}

TEST_F(RouterFixture, ChecksComeFirstAndCarryNoSecurityHeaders) {
  auto r = call("GET", "/", {}, {});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(header(r, "x-frame-options"), "DENY");
  EXPECT_EQ(header(r, "content-security-policy")->size(), 179U);

  remote::Request bad;
  bad.method = "GET";
  bad.target = "/";
  bad.headers = {{"host", "evil.example"}};
  r = remote::route(context, bad);
  EXPECT_EQ(r.status, 421);
  EXPECT_EQ(r.body, R"({"error":"unknown host","code":"unknown-host"})");
  EXPECT_FALSE(header(r, "x-frame-options"));
  bad.headers.clear();
  // A request with no Host at all is refused with the same status as one with a foreign host.
  EXPECT_EQ(remote::route(context, bad).status, 421);
  // Two Host lines, even two that agree, make a malformed request.
  for (const auto& second : {"192.168.1.5:8463", "evil.example"}) {
    r = call("GET", "/", {}, {{"host", second}});
    EXPECT_EQ(r.status, 400) << second;
    EXPECT_EQ(r.body, R"({"error":"duplicate host","code":"duplicate-host"})");
  }

  r = call("GET", "/api/texts", {}, {{"origin", "https://evil.example"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, R"({"error":"other origin","code":"other-origin"})");
  EXPECT_EQ(call("GET", "/app.js", {}, {{"origin", "https://evil.example"}}).status, 200);
  EXPECT_EQ(call("GET", "/api/texts", {}, {{"origin", "https://192.168.1.5:8463"}}).status, 200);

  {
    std::lock_guard lock(core->server_mu);
    ++core->generation;
  }
  // An unknown path still gets 503, not 404, so the generation is checked before the path is
  // looked up.
  r = call("GET", "/nothing");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body, R"({"error":"stopped","code":"stopped"})");
}

TEST_F(RouterFixture, MethodsAndPaths) {
  auto r = call("POST", "/");
  EXPECT_EQ(r.status, 405);
  EXPECT_EQ(header(r, "allow"), "GET,HEAD");
  EXPECT_TRUE(header(r, "cache-control"));
  EXPECT_EQ(header(call("GET", "/api/pair"), "allow"), "POST");
  EXPECT_EQ(call("GET", "/favicon.ico").status, 404);
  EXPECT_EQ(call("GET", "/api/list/x").status, 404);
  EXPECT_EQ(call("HEAD", "/app.css").status, 200);
  for (const auto* path : {"/", "/app.js", "/app.css", "/icon.png", "/manifest.webmanifest"}) EXPECT_FALSE(call("GET", path).body.empty()) << path;
  EXPECT_EQ(header(call("GET", "/icon.png"), "content-type"), "image/png");
}

TEST_F(RouterFixture, TokenGuard) {
  EXPECT_EQ(call("GET", "/api/list").body, R"({"error":"not paired","code":"not-paired"})");
  pair();
  EXPECT_EQ(call("GET", "/api/list").status, 200);
  const std::string good = token;
  // Spaces around the token are dropped, whereas the scheme below must be spelled "Bearer": lower
  // case fails even with the right token.
  token = "   " + good + "  ";
  EXPECT_EQ(call("GET", "/api/list").status, 200);
  token.clear();
  EXPECT_EQ(call("GET", "/api/list", {}, {{"authorization", "bearer " + good}}).status, 401);
  EXPECT_EQ(call("GET", "/api/list", {}, {{"authorization", "Bearer " + std::string(129, 'a')}}).status, 401);
  // No token: 401 before the body is looked at.
  remote::Request big;
  big.method = "POST";
  big.target = "/api/act";
  big.headers = {{"host", "localhost"}};
  big.body_too_large = true;
  EXPECT_EQ(remote::route(context, big).status, 401);
}

TEST_F(RouterFixture, RoutesHandTheirRequestsToTheApplication) {
  pair();
  // The address is trimmed, an empty category is left out and a null queue counts as none. With no
  // "start" given, the download is marked for later.
  auto r = call("POST", "/api/add", R"({"url":"  https://example.com/a.zip  ","category":"","queue":null})");
  ASSERT_EQ(r.status, 200) << r.body;
  auto j = nlohmann::json::parse(r.body);
  EXPECT_EQ(j["url"], "https://example.com/a.zip");
  EXPECT_TRUE(j["from_remote"]);
  EXPECT_TRUE(j["later"]);
  EXPECT_FALSE(j.contains("category"));
  EXPECT_EQ(call("POST", "/api/add", R"({"url":" \u3000 "})").body, R"({"error":"bad address","code":"bad-address"})");
  EXPECT_EQ(call("POST", "/api/add", R"({"url":")" + std::string(8192, 'a') + R"("})").status, 200);
  EXPECT_EQ(call("POST", "/api/add", R"({"url":")" + std::string(8193, 'a') + R"("})").status, 400);

  EXPECT_EQ(call("POST", "/api/act", R"({"action":"Pause","ids":[]})").status, 400);
  std::string many = "[";
  for (int i = 0; i < 10001; ++i) many += (i ? ",1" : "1");
  EXPECT_EQ(call("POST", "/api/act", R"({"action":"pause","ids":)" + many + "]}").status, 400);
  // Dropping the last ",1" takes the list from 10001 ids, one too many, to the 10000 accepted. The
  // closing bracket is added at each use. All ids are 1, so the count below also shows that
  // duplicates are kept.
  many = many.substr(0, many.size() - 2);
  r = call("POST", "/api/act", R"({"action":"delete","ids":)" + many + "]}");
  EXPECT_EQ(nlohmann::json::parse(r.body)["ids"], 10000);

  r = call("POST", "/api/queue", R"({"name":"Q","start":false})");
  EXPECT_EQ(nlohmann::json::parse(r.body)["action"], "stop_queue");

  remote::Request t;
  // Built by hand because call() would label the body application/json.
  t.method = "POST";
  t.target = "/api/torrent?queue=Q&start=true";
  t.headers = {{"host", "localhost"}, {"authorization", "Bearer " + token}};
  // Nine bytes, as the echoed size shows. The outer dictionary is never closed, so route accepts a
  // body without parsing it as a complete torrent.
  t.body = "d4:infode";
  r = remote::route(context, t);
  EXPECT_EQ(nlohmann::json::parse(r.body)["torrent"], 9);
  EXPECT_FALSE(nlohmann::json::parse(r.body)["later"]);
  t.body = "<html>";
  EXPECT_EQ(remote::route(context, t).body, R"({"error":"not a torrent","code":"not-a-torrent"})");

  r = call("GET", "/api/texts?lang=de-DE,en");
  // The fixture's texts callback cuts the language to two letters, "de". The keys come out sorted,
  // "." before "A", not in the order the fixture lists them.
  EXPECT_EQ(r.body, R"({"lang":"de","rtl":false,"texts":{".torrent file":".torrent file","Add":"Add"}})");

  EXPECT_EQ(call("POST", "/api/forget").status, 204);
  EXPECT_EQ(call("GET", "/api/list").status, 401);
}

TEST_F(RouterFixture, NoAnswerInTimeIsReportedAndAbandoned) {
  pair();
  core->answer_limit = 100ms;
  remote::Request r;
  r.method = "GET";
  r.target = "/api/list";
  r.headers = {{"host", "localhost"}, {"authorization", "Bearer " + token}};
  // Replaces the inbox only after pair(). The fixture's thread still reads the old queue, so this
  // request stays unanswered until the 100 ms limit.
  auto [queue, receiver] = ipc::handoff_queue();
  core->inbox = ipc::AppInbox{.queue = queue, .wake = [] {}};  // nobody reads this one
  EXPECT_EQ(remote::route(context, r).body, R"({"error":"no answer","code":"no-answer"})");
  auto late = receiver.try_recv();
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->from_remote);
  // The timed-out request stays in the queue; the abandoned mark is how a late reader can tell
  // that nobody waits for its answer.
  EXPECT_TRUE(late->answer->abandoned());
}

TEST_F(RouterFixture, PairingAnswers) {
  // No code has been made yet, hence 410. This try still counts for the spacing, and making a code
  // afterwards does not clear it, so the next try gets 429.
  auto r = call("POST", "/api/pair", R"({"code":"1"})");
  EXPECT_EQ(r.status, 410);
  {
    std::lock_guard lock(core->pairing_mu);
    core->pairing.new_code(remote::Steady::now());
  }
  r = call("POST", "/api/pair", R"({"code":"1"})");
  EXPECT_EQ(r.status, 429);  // the same address a moment ago
}

// An address whose tries on the code are used up is told how long the code still lives.
TEST_F(RouterFixture, PairingLockOutSaysHowLongToWait) {
  std::string code;
  {
    std::lock_guard lock(core->pairing_mu);
    const auto now = remote::Steady::now();
    // Back-dating the code by 100 s leaves 500 of its 600 s. The five wrong tries fall 10 to 6 s
    // ago, a second apart so that each counts, and long enough ago that the 429 below cannot come
    // from the spacing.
    code = core->pairing.new_code(now - std::chrono::seconds(100));
    for (int i = 0; i < 5; ++i)
      core->pairing.try_code("1", asio::ip::make_address("192.168.1.9"), now - std::chrono::seconds(10 - i));
  }
  const auto r = call("POST", "/api/pair", R"({"code":")" + code + R"("})");
  EXPECT_EQ(r.status, 429);
  const auto answer = nlohmann::json::parse(r.body);
  EXPECT_EQ(answer["code"], "locked-out") << r.body;
  EXPECT_EQ(answer["error"], "too many wrong codes from this address");
  // route reads the clock a little later than the test did. Rounded up, the wait is 500 within the
  // first second and 499 within the next.
  EXPECT_GE(answer["wait"].get<int>(), 499);
  EXPECT_LE(answer["wait"].get<int>(), 500);
}

}  // namespace
