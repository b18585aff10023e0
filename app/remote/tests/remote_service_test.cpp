// The application's side of the remote control: its answers to paired devices, the dropping of
// requests whose client stopped waiting, the phone page's texts, and one round trip from curl
// through the service to the logic step.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "app/app.h"
#include "app/options/remote_choice.h"
#include "app/pairing/qr_drawing.h"
#include "app/slots/window_slots.h"
#include "app/remote/pair_answer.h"
#include "app/remote/phone_texts.h"
#include "app/remote/remote_service.h"
#include "app/step/logic_step.h"
#include "core/runtime.h"
#include "remote/page_texts.h"
#include "testing/child_process.h"

namespace {

using namespace std::chrono_literals;

// Runs an App without a window and keeps the sending end of its request queue, so a test plays the
// service: it puts a request in the queue and steps the App by hand.
class RemoteApp : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [sender, receiver] = ipc::handoff_queue();
    sender_.emplace(std::move(sender));
    app::AppStart start{.runtime = &runtime_, .requests = std::move(receiver)};
    app_ = app::create_app(std::move(start));
    app_->headless = true;
  }
  void TearDown() override { app::drop_app(std::move(app_)); }

  // Sends one request marked as a paired device's and steps the App until its answer arrives.
  // After five seconds it gives an empty text, so a lost answer fails the caller's comparison
  // instead of hanging the test.
  std::string ask_remote(ipc::LaunchRequest request) {
    auto [answer, receiver] = ipc::answer_slot();
    EXPECT_TRUE(sender_->send(ipc::HandOff{.request = std::move(request), .answer = std::move(answer), .from_remote = true}));
    // One that waits for the list's save comes in a later step.
    for (const auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
      // The step comes before the wait because the answer is made on this same thread; the short
      // wait then leaves time for a save that runs elsewhere.
      app::logic_step(*app_);
      if (auto text = receiver.wait_for(5ms)) return *text;
    }
    return "";
  }

  // Declared before the App, which is given a pointer to it, so it is destroyed after the App.
  rt::Runtime runtime_;
  std::optional<ipc::HandOffSender> sender_;
  std::unique_ptr<app::App> app_;
};

TEST_F(RemoteApp, AnswersPairedDevicesWhateverTheAutomationSwitch) {
  ipc::LaunchRequest list;
  list.query = "list";
  app_->settings.remote_on = false;
  EXPECT_EQ(ask_remote(list), R"({"error":"the remote control is off","code":"remote-off"})");
  app_->settings.remote_on = true;
  // With this switch off, a local automation request would be refused with "api-off".
  app_->settings.automation_api = false;
  EXPECT_TRUE(ask_remote(list).starts_with(R"({"downloads":[])"));
  ipc::LaunchRequest queue;
  queue.action = "start_queue";
  queue.queue = "No such";
  EXPECT_EQ(ask_remote(queue), R"({"error":"no such queue","code":"unknown-queue"})");
  // An unknown id is no error: it is listed under "skipped" with its reason. As "done" stays
  // empty, the answer doesn't wait for a save.
  ipc::LaunchRequest act;
  act.action = "pause";
  act.ids = {42};
  EXPECT_EQ(ask_remote(act), R"({"done":[],"skipped":[{"id":42,"why":"no such download"}]})");
}

// While the options window is open, its working copy can turn the remote control on although the
// application's own setting still says off. Once the window is gone, that setting alone counts
// again.
TEST_F(RemoteApp, ADevicePairedFromAnOpenOptionsWindowIsAnsweredBeforeOK) {
  ipc::LaunchRequest list;
  list.query = "list";
  app_->settings.remote_on = false;
  app_->slots->options_window.emplace();
  app_->slots->options_window->working.remote_on = true;
  app::apply_remote_and_pair(*app_);  // "Pair a device" in the window, OK not yet clicked
  EXPECT_TRUE(ask_remote(list).starts_with(R"({"downloads":[])"));
  app_->slots->options_window.reset();  // closed without OK: off again
  EXPECT_EQ(ask_remote(list), R"({"error":"the remote control is off","code":"remote-off"})");
}

TEST_F(RemoteApp, RequestWhoseClientStoppedWaitingIsDropped) {
  app_->settings.remote_on = true;
  ipc::LaunchRequest add;
  add.url = "https://example.com/file.zip";
  add.later = true;
  add.silent = true;
  auto [answer, receiver] = ipc::answer_slot();
  // Abandoning makes take() fail in handle_requests, which then skips the request before intake
  // sees it.
  receiver.abandon();  // the service answered 503 "no-answer" already
  ASSERT_TRUE(sender_->send(ipc::HandOff{.request = add, .answer = std::move(answer), .from_remote = true}));
  app::logic_step(*app_);
  EXPECT_TRUE(app_->items.empty());
  // The same request with a waiting client is taken, so it was the abandoned answer that dropped
  // the first one.
  EXPECT_TRUE(ask_remote(add).starts_with(R"({"id":)"));
  EXPECT_EQ(app_->items.size(), 1U);
}

TEST_F(RemoteApp, PairAnswerWithoutServiceAndQrText) {
  EXPECT_EQ(app::answer_pair_request(*app_),
            "{\"error\":\"the remote control isn't listening (Options \u2192 Remote)\",\"code\":\"remote-off\"}");
  const auto qr = pairing::qr_drawing("hello");  // version 1: 21 modules a side
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < qr.size();) {
    const auto lf = qr.find('\n', at);
    // This has to stop the test: npos + 1 wraps to 0, and the loop would start over without end.
    ASSERT_NE(lf, std::string::npos);
    lines.push_back(qr.substr(at, lf - at));
    at = lf + 1;
  }
  // 21 modules and a border of 2 on both sides make 25 rows; with two rows to a text line that is
  // 12 full lines and a half one, so 13.
  ASSERT_EQ(lines.size(), 13U);
  for (const auto& line : lines) {
    std::size_t glyphs = 0;
    // UTF-8 continuation bytes (10xxxxxx) aren't counted, so a block character of three bytes
    // counts as one glyph.
    for (const unsigned char c : line) glyphs += (c & 0xC0) != 0x80;
    EXPECT_EQ(glyphs, 25U);
  }
  // The first text line lies wholly in the border, so it is 25 full blocks.
  EXPECT_EQ(lines.front(), [] {
    std::string top;
    for (int i = 0; i < 25; ++i) top += "\u2588";
    return top;
  }());
  // The largest QR code holds 2953 bytes, so 3000 can't be drawn and the result is empty.
  EXPECT_EQ(pairing::qr_drawing(std::string(3000, 'x')), "");
}

TEST(PhoneTexts, EnglishKeysAndOrder) {
  // No texts exist for the first language, so the choice falls to "en", whose values are the keys
  // themselves.
  const auto texts = app::phone_page_texts("xx-YY;q=0.9, en");
  EXPECT_EQ(texts.lang, "en");
  EXPECT_FALSE(texts.rtl);
  EXPECT_EQ(texts.texts.size(), 63U);
  for (const auto& [key, value] : texts.texts) {
    // The five characters of "unit:" belong to the key only: "unit:{n} GB" has the value "{n} GB".
    if (key.starts_with("unit:"))
      EXPECT_EQ(value, key.substr(5));
    else
      EXPECT_EQ(value, key);
  }
  const auto json = remote::page_texts_json(texts);
  EXPECT_TRUE(json.starts_with(R"({"lang":"en","rtl":false,"texts":{".torrent file":".torrent file","Add":)")) << json;
  // Keys are written in byte order: "W" comes before "u", and "u" before "{".
  EXPECT_LT(json.find("\"Wrong code. Tries left: {n}\""), json.find("\"unit:{n} GB\""));
  EXPECT_LT(json.find("\"unit:{n} MB/sec\""), json.find("\"{done} of {size}\""));
}

TEST_F(RemoteApp, ServiceRoundTripFromCurl) {
  const auto data = fixture::make_temp_folder("remote-app");
  app_->settings.remote_on = true;
  app_->settings.remote_listen = "127.0.0.1";
  // Port 0 lets the system pick a free port, so the address must be read back from the service.
  app_->settings.remote_port = 0;
  auto [queue, receiver] = ipc::handoff_queue();
  // This replaces the queue made in SetUp: from here on the App hears the service, no longer
  // sender_. The wake-up can be empty because the loop below keeps stepping.
  app_->requests.emplace(std::move(receiver));
  auto service = app::start_remote_service(*app_, ipc::AppInbox{.queue = queue, .wake = [] {}}, data);
  ASSERT_TRUE(service);
  ASSERT_EQ(service->status().kind, remote::ServerStatus::Kind::listening) << service->status().message;
  const auto url = service->listen_addresses().front();

  // The automation pairing answer: VORQ_REMOTE_URL first, then the listening address.
  ::setenv("VORQ_REMOTE_URL", "  https://phone.example/  ", 1);
  const auto pair = nlohmann::json::parse(app::answer_pair_request(*app_));
  ::unsetenv("VORQ_REMOTE_URL");
  EXPECT_EQ(pair["minutes"], 10);
  EXPECT_EQ(pair["urls"], (nlohmann::json{"https://phone.example/", url}));
  EXPECT_EQ(pair["code"].get<std::string>().size(), 8U);
  EXPECT_FALSE(pair["qr"].get<std::string>().empty());
  const auto code = service->new_pairing_code();

  // Set after `listed` is written; the main thread reads that text only after the join.
  std::atomic<bool> done{false};
  std::string listed;
  // Curl needs its own thread: the list answer is made by the logic step on the main thread, which
  // a blocking call here would hold up.
  std::thread client([&] {
    const auto out = data / "curl.txt";
    auto curl = [&](std::vector<std::string> args) {
      // -k accepts the service's own certificate, and --noproxy keeps a proxy set in the
      // environment out of the way.
      std::vector<std::string> argv{"/usr/bin/curl", "-s", "-k", "--max-time", "10", "--noproxy", "*"};
      argv.insert(argv.end(), args.begin(), args.end());
      fixture::run_child(argv, out, "");
      return fixture::read_text_file(out);
    };
    const auto paired = curl({"-H", "Content-Type: application/json", "--data", R"({"code":")" + code + R"("})", url + "api/pair"});
    const auto token = nlohmann::json::parse(paired)["token"].get<std::string>();
    listed = curl({"-H", "Authorization: Bearer " + token, url + "api/list"});
    done = true;
  });
  // Two curl calls of at most 10 seconds each fit into these 20.
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!done && std::chrono::steady_clock::now() < until) {
    app::logic_step(*app_);
    std::this_thread::sleep_for(5ms);
  }
  client.join();
  EXPECT_TRUE(listed.starts_with(R"({"downloads":[])")) << listed;

  // Turning it off in the settings stops it through the logic step, off the UI thread.
  app_->settings.remote_on = false;
  // One step hands the change over; the stop ends later on another thread, so the status is
  // polled.
  app::logic_step(*app_);
  const auto off_until = std::chrono::steady_clock::now() + 5s;
  while (service->status().kind != remote::ServerStatus::Kind::off && std::chrono::steady_clock::now() < off_until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(service->status().kind, remote::ServerStatus::Kind::off);
}

}  // namespace
