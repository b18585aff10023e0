#include "ipc/channel_client.h"
#include "ipc/channel_listener.h"
#include "ipc/channel_server.h"
#include "ipc/envelope.h"

#include "test_support.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>
#include <tuple>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ipc::IpcError;
using ipc::LaunchRequest;
using ipc_test::ScopedEnv;

namespace {

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string read_to_end(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// Sends raw bytes on a fresh connection (from a thread of its own, so that a peer that stops
// reading can't block us) and returns everything the server wrote before closing.
std::string exchange(std::uint16_t port, std::string bytes, bool close_after_send = false) {
  const int fd = connect_to(port);
  if (fd < 0) return "<connect failed>";
  std::thread sender([fd, close_after_send, b = std::move(bytes)] {
    send_all(fd, b);
    if (close_after_send) ::shutdown(fd, SHUT_WR);
  });
  std::string answer = read_to_end(fd);
  sender.join();
  ::close(fd);
  return answer;
}

// A running instance with its queue; the test plays the application.
class Channel : public testing::Test {
 protected:
  void SetUp() override {
    auto [tx, rx] = ipc::handoff_queue();
    receiver_.emplace(std::move(rx));
    auto started = ipc::ChannelListener::start(ipc::AppInbox{tx, [this] { ++wakes_; }});
    ASSERT_TRUE(started) << started.error().message;
    listener_ = std::move(*started);
  }
  std::uint16_t port() const { return listener_->endpoint().port; }
  const std::string& token() const { return listener_->endpoint().token; }
  std::string envelope(const LaunchRequest& r) const { return ipc::encode_envelope(token(), r); }

  const fixture::TempFolder dir_{"zd-ipc"};
  ScopedEnv data_{"VORQ_DATA_DIR", (dir_.path() / "data").string()};
  std::optional<ipc::HandOffReceiver> receiver_;
  std::atomic<int> wakes_{0};
  std::unique_ptr<ipc::ChannelListener> listener_;
};

LaunchRequest download(std::string url) {
  LaunchRequest r;
  r.url = std::move(url);
  return r;
}

LaunchRequest automation(std::string query) {
  LaunchRequest r;
  r.query = std::move(query);
  return r;
}

TEST_F(Channel, PublishesAndWithdrawsTheChannelFile) {
  const fs::path file = dir_.path() / "data" / "ipc.json";
  const auto published = ipc::read_endpoint(ipc_test::read_file(file));
  ASSERT_TRUE(published);
  EXPECT_EQ(*published, listener_->endpoint());
  EXPECT_EQ(published->pid, static_cast<std::uint32_t>(::getpid()));
  listener_.reset();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(Channel, PlainHandOffIsQueuedOnce) {
  ASSERT_TRUE(ipc::send_launch_request(download("https://example.com/a.zip")));
  auto got = receiver_->recv_for(1s);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->request.url, "https://example.com/a.zip");
  EXPECT_FALSE(got->answer.has_value());
  EXPECT_EQ(wakes_.load(), 1);
  EXPECT_FALSE(receiver_->try_recv());
}

TEST_F(Channel, ApplicationGone) {
  receiver_.reset();
  const auto sent = ipc::send_launch_request(download("u"));
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), (IpcError{IpcError::Kind::Refused, "gone"}));
  EXPECT_EQ(ipc::send_envelope(automation("list")), "timeout");
}

TEST_F(Channel, Refusals) {
  std::string wrong_last = token();
  wrong_last.back() = wrong_last.back() == 'a' ? 'b' : 'a';
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"valid request", envelope(download("u")), "ok\n"},
      {"token differs in its last character", ipc::encode_envelope(wrong_last, download("u")), "denied\n"},
      {"token one character shorter", ipc::encode_envelope(token().substr(1), download("u")), "denied\n"},
      {"not JSON", "hello\n", "denied\n"},
      {"bad member", R"({"token":")" + token() + R"(","later":null})" "\n", "denied\n"},
      {"HTTP request line", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", ""},
      {"JSON whose last word looks like HTTP", R"({"token":")" + token() + R"(","url":"a HTTP/1"})" "\n", ""},
      {"not UTF-8", "{\"token\":\"\xff\"}\n", ""},
  };
  for (const auto& [name, bytes, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(exchange(port(), bytes), want);
  }
  std::string crlf = envelope(download("u"));
  crlf.insert(crlf.size() - 1, "\r");
  EXPECT_EQ(exchange(port(), crlf), "ok\n");
  // A peer that ends its side without a line feed has sent its whole request.
  EXPECT_EQ(exchange(port(), R"({"token":")" + token() + R"("})", true), "ok\n");
}

TEST_F(Channel, LineSizeLimit) {
  // {"token":"...","url":"xxx"} padded to exactly the limit, then one byte more.
  const std::string head = R"({"token":")" + token() + R"(","url":")";
  const std::string at_limit = head + std::string(ipc::kMaxRequestLine - head.size() - 2, 'x') + "\"}";
  ASSERT_EQ(at_limit.size(), ipc::kMaxRequestLine);
  EXPECT_EQ(exchange(port(), at_limit + "\n"), "ok\n");
  auto got = receiver_->recv_for(1s);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->request.url->size(), ipc::kMaxRequestLine - head.size() - 2);

  const std::string over = head + std::string(ipc::kMaxRequestLine - head.size() - 1, 'x') + "\"}";
  EXPECT_EQ(exchange(port(), over + "\n" + std::string(100'000, 'y')), "too-large\n");
  EXPECT_FALSE(receiver_->try_recv());
}

TEST_F(Channel, SilentPeerIsDropped) {
  const int fd = connect_to(port());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_to_end(fd), "");  // closed after the read deadline, without an answer
  ::close(fd);
}

TEST_F(Channel, AutomationAnswers) {
  std::thread app([this] {
    for (int handled = 0; handled < 4;) {
      auto h = receiver_->recv_for(5s);
      if (!h) return;
      ++handled;
      if (*h->request.query == "list") std::move(*h->answer).send(R"({"items":[]})");
      if (*h->request.query == "drop") h->answer.reset();
      // "ignore": keep the sender past the server's wait
      if (*h->request.query == "ignore") std::this_thread::sleep_for(2500ms);
    }
  });
  EXPECT_EQ(ipc::send_envelope(automation("list")), R"({"items":[]})");
  EXPECT_EQ(ipc::send_envelope(automation("drop")), "timeout");
  // The server waits 2 s for the application's answer and then says "timeout" itself.
  EXPECT_EQ(exchange(port(), envelope(automation("ignore"))), "timeout\n");
  // The client reads an automation answer for up to 3 s, so that "timeout" reaches it.
  EXPECT_EQ(ipc::send_envelope(automation("ignore")), "timeout");
  app.join();
}

// A request the application took waits for its answer as long as the application shows the work
// goes on (a save of a long list), however long that is, and the client passes over the "working"
// lines meanwhile, whether it reads the answer whole or as it arrives (the list of a long list);
// once no sign comes for the inbox's wait the caller hears "timeout", even while the application
// still holds the request (hung).
TEST_F(Channel, ATakenRequestWaitsWhileItsWorkGoesOnAndNoLongerWhenItHangs) {
  listener_.reset();
  auto [tx, rx] = ipc::handoff_queue();
  constexpr auto kIdle = 300ms;
  auto started = ipc::ChannelListener::start(ipc::AppInbox{.queue = tx, .wake = [] {}, .answer_idle = kIdle});
  ASSERT_TRUE(started) << started.error().message;
  listener_ = std::move(*started);
  std::promise<void> answered;
  std::thread app([&rx, answered = answered.get_future()]() mutable {
    for (int handled = 0; handled < 4;) {
      auto h = rx.recv_for(5s);
      if (!h) return;
      ++handled;
      if (!h->answer->take()) continue;
      if (*h->request.query == "save") {
        // Three times the wait without an answer, with a sign of work every 50 ms.
        for (int i = 0; i < 18; ++i) {
          std::this_thread::sleep_for(50ms);
          h->answer->working();
        }
        std::move(*h->answer).send("saved");
      } else if (*h->request.query == "hang") {
        // Held, with no sign, until the caller has had its answer.
        (void)answered.wait_for(10s);
      }
    }
  });
  EXPECT_EQ(ipc::send_envelope(automation("save")), "saved");
  const auto raw = exchange(port(), ipc::encode_envelope(token(), automation("save"), false, true));
  EXPECT_TRUE(raw.starts_with(std::string(ipc::kWorkingLine) + "\n") && raw.ends_with("\nsaved\n")) << raw;
  auto stream = ipc::open_answer_stream(automation("save"));
  ASSERT_TRUE(stream) << stream.error();
  std::string streamed;
  for (;;) {
    auto piece = stream->next();
    ASSERT_TRUE(piece) << piece.error();
    if (piece->empty()) break;
    streamed += *piece;
  }
  EXPECT_EQ(streamed, "saved");
  EXPECT_EQ(ipc::send_envelope(automation("hang")), "timeout");
  answered.set_value();
  app.join();
}

// The "working" lines before a streamed answer, however the reads split them (each packet of a
// sequenced-packet pair is one read): passed over whole, and a line that only begins like one is
// the answer.
TEST(AnswerStream, PassesOverWorkingLinesHoweverTheReadsSplitThem) {
  const struct {
    std::vector<std::string> packets;
    std::string answer;
  } kCases[] = {
      {{"working\n", R"({"a":1})", "\n"}, R"({"a":1})"},
      {{"wor", "king\nwork", "ing\n{}\n"}, "{}"},
      {{"working\nworking\n", "w", "o", "r", "k", "ing\n", "[1]\n"}, "[1]"},
      {{"workingman\n"}, "workingman"},
      {{"work", "s\n"}, "works"},
      {{"working\n", "work"}, "work"},  // the stream ends inside what might have been one
      {{"\n"}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    for (const std::string& packet : c.packets) ASSERT_EQ(::send(pair[1], packet.data(), packet.size(), 0), ssize_t(packet.size()));
    ::close(pair[1]);
    ipc::AnswerStream stream{posix::UniqueFd(pair[0])};
    std::string got;
    for (;;) {
      auto piece = stream.next();
      ASSERT_TRUE(piece) << piece.error();
      if (piece->empty()) break;
      got += *piece;
    }
    EXPECT_EQ(got, c.answer);
  }
}

TEST_F(Channel, ConnectionsBeyondTheCapWaitForTheirTurn) {
  // The application holds its answers until every slot is taken; the connections that come
  // meanwhile must still be answered once slots free up, not closed.
  constexpr int kExtra = 12;
  std::atomic<bool> release{false};
  std::atomic<int> held{0};
  std::thread app([&] {
    std::vector<ipc::HandOff> waiting;
    for (int handled = 0; handled < ipc::kMaxConnectionsInService + kExtra; ++handled) {
      auto h = receiver_->recv_for(5s);
      if (!h) return;
      if (handled < ipc::kMaxConnectionsInService) {
        waiting.push_back(std::move(*h));
        held = static_cast<int>(waiting.size());
        if (handled + 1 < ipc::kMaxConnectionsInService) continue;
        for (const auto deadline = std::chrono::steady_clock::now() + 5s;
             !release && std::chrono::steady_clock::now() < deadline;)
          std::this_thread::yield();
        for (auto& w : waiting) std::move(*w.answer).send("done " + *w.request.query);
        continue;
      }
      std::move(*h->answer).send("done " + *h->request.query);
    }
  });
  std::vector<int> fds;
  const auto open_one = [&](int i) {
    const int fd = connect_to(port());
    ASSERT_GE(fd, 0);
    send_all(fd, envelope(automation("q" + std::to_string(i))));
    fds.push_back(fd);
  };
  for (int i = 0; i < ipc::kMaxConnectionsInService; ++i) open_one(i);
  for (const auto deadline = std::chrono::steady_clock::now() + 5s;
       held < ipc::kMaxConnectionsInService && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::yield();
  ASSERT_EQ(held.load(), ipc::kMaxConnectionsInService);
  for (int i = ipc::kMaxConnectionsInService; i < ipc::kMaxConnectionsInService + kExtra; ++i) open_one(i);
  // Give a listener that turns them away the time to do so before the slots free up.
  std::vector<pollfd> extra;
  for (std::size_t i = ipc::kMaxConnectionsInService; i < fds.size(); ++i) extra.push_back({fds[i], POLLIN, 0});
  ::poll(extra.data(), extra.size(), 300);
  release = true;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read_to_end(fds[i]), "done q" + std::to_string(i) + "\n");
    ::close(fds[i]);
  }
  app.join();
}

TEST_F(Channel, ARequestThatKeepsItsConnectionLetsTheNextFollowOnIt) {
  const int fd = connect_to(port());
  ASSERT_GE(fd, 0);
  const auto answer_line = [fd] {
    std::string line;
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
    return line;
  };
  send_all(fd, ipc::encode_envelope(token(), download("u1"), true));
  EXPECT_EQ(answer_line(), "ok");
  send_all(fd, ipc::encode_envelope(token(), automation("list"), true));
  auto first = receiver_->recv_for(5s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->request.url, "u1");
  auto asked = receiver_->recv_for(5s);
  ASSERT_TRUE(asked && asked->answer);
  std::move(*asked->answer).send(R"({"items":[]})");
  EXPECT_EQ(answer_line(), R"({"items":[]})");
  // One that does not ask to keep it is the last: the connection ends after its answer.
  send_all(fd, ipc::encode_envelope(token(), download("u3")));
  EXPECT_EQ(read_to_end(fd), "ok\n");
  ::close(fd);
  auto last = receiver_->recv_for(5s);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->request.url, "u3");
  // A plain one-request client is answered and closed as before.
  EXPECT_EQ(exchange(port(), envelope(download("u4"))), "ok\n");
  auto plain = receiver_->recv_for(5s);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->request.url, "u4");
  // Requests sent before the answers were read are each served in turn, none lost.
  EXPECT_EQ(exchange(port(), ipc::encode_envelope(token(), download("p1"), true) +
                                 ipc::encode_envelope(token(), download("p2"), true) + envelope(download("p3"))),
            "ok\nok\nok\n");
  for (const std::string url : {"p1", "p2", "p3"}) {
    auto got = receiver_->recv_for(5s);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->request.url, url);
  }
}

// Hand-offs on a kept connection of an inbox that answers them with the application's verdict:
// each client hears the verdict given in time, given late for a request taken in time, or
// "timeout" for one not taken in time or dropped unanswered, also when it sent its next request
// before the verdict came, and the connection carries its next request after every one of them.
TEST_F(Channel, VerdictsOnAKeptConnectionEachReachTheirClientAndTheConnectionGoesOn) {
  listener_.reset();
  auto [tx, rx] = ipc::handoff_queue();
  auto started = ipc::ChannelListener::start(ipc::AppInbox{.queue = tx, .wake = [] {}, .hand_offs_answered = true});
  ASSERT_TRUE(started) << started.error().message;
  listener_ = std::move(*started);

  enum class App { AnswerAtOnce, Refuse, TakeThenAnswerLate, TakeLate, DropUnanswered };
  const struct {
    App app;
    bool next_sent_before_the_verdict;
    std::string_view heard;
    bool taken;
  } cases[] = {
      {App::AnswerAtOnce, false, "ok", true},
      {App::Refuse, false, "refused: no window", true},
      // Taken within the first wait, answered after it: the verdict is the truth.
      {App::TakeThenAnswerLate, false, "ok", true},
      {App::TakeLate, false, "timeout", false},
      {App::DropUnanswered, false, "timeout", true},
      {App::AnswerAtOnce, true, "ok", true},
      {App::TakeThenAnswerLate, true, "ok", true},
      {App::TakeLate, true, "timeout", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.app) << (c.next_sent_before_the_verdict ? " next sent early" : ""));
    const int fd = connect_to(port());
    ASSERT_GE(fd, 0);
    const auto answer_line = [fd] {
      std::string line;
      char ch = 0;
      while (::recv(fd, &ch, 1, 0) == 1 && ch != '\n') line += ch;
      return line;
    };
    std::promise<void> next_sent;
    auto next_sent_future = next_sent.get_future();
    std::atomic<bool> was_taken{false};
    const auto sent_at = std::chrono::steady_clock::now();
    std::thread app([&rx, &c, &was_taken, &next_sent_future, sent_at] {
      auto h = rx.recv_for(5s);
      if (!h || !h->answer) return;
      if (c.next_sent_before_the_verdict) (void)next_sent_future.wait_for(5s);
      switch (c.app) {
        case App::AnswerAtOnce:
          was_taken = h->answer->take();
          std::move(*h->answer).send("ok");
          break;
        case App::Refuse:
          was_taken = h->answer->take();
          std::move(*h->answer).send("refused: no window");
          break;
        case App::TakeThenAnswerLate:
          was_taken = h->answer->take();
          // Past the first wait (1.5 s from the request's arrival), early in the second (0.4 s).
          std::this_thread::sleep_until(sent_at + 1550ms);
          std::move(*h->answer).send("ok");
          break;
        case App::TakeLate:
          // Past the first wait: the sender has given up by now.
          for (const auto deadline = std::chrono::steady_clock::now() + 10s;
               !h->answer->abandoned() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(10ms);
          was_taken = h->answer->take();
          break;
        case App::DropUnanswered:
          was_taken = h->answer->take();
          h->answer.reset();
          break;
      }
    });
    send_all(fd, ipc::encode_envelope(token(), download("first"), true));
    if (c.next_sent_before_the_verdict) {
      send_all(fd, ipc::encode_envelope(token(), download("next"), true));
      next_sent.set_value();
    }
    EXPECT_EQ(answer_line(), c.heard);
    app.join();
    EXPECT_EQ(was_taken.load(), c.taken);
    // The connection carries the next request (sent already, or now).
    std::thread next_app([&rx] {
      auto h = rx.recv_for(5s);
      if (!h || !h->answer || !h->answer->take()) return;
      EXPECT_EQ(h->request.url, "next");
      std::move(*h->answer).send("ok");
    });
    if (!c.next_sent_before_the_verdict) send_all(fd, ipc::encode_envelope(token(), download("next"), true));
    EXPECT_EQ(answer_line(), "ok");
    next_app.join();
    ::close(fd);
  }
}

TEST_F(Channel, AskApp) {
  const ipc::AppInbox inbox{ipc::handoff_queue().first, nullptr};  // receiver already gone
  EXPECT_EQ(ipc::ask_app(inbox, automation("list"), 5s), std::nullopt);

  auto [tx, rx] = ipc::handoff_queue();
  std::thread app([&rx] {
    auto h = rx.recv_for(5s);
    if (h && h->answer) std::move(*h->answer).send("paired");
  });
  LaunchRequest pair;
  pair.pair = true;
  EXPECT_EQ(ipc::ask_app(ipc::AppInbox{tx, [] {}}, pair, 5s), "paired");
  app.join();
}

// A one-connection peer that reads a line and writes a canned answer (or nothing).
class CannedPeer {
 public:
  explicit CannedPeer(std::optional<std::string> answer) {
    fd_ = ipc_test::listen_on_loopback(port_);
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char ch = 0;
      while (::recv(c, &ch, 1, 0) == 1 && ch != '\n') received_ += ch;
      if (answer) send_all(c, *answer);
      ::close(c);
    });
  }
  ~CannedPeer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  const std::string& received() const { return received_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string received_;
  std::thread thread_;
};

TEST(ChannelClient, NotRunning) {
  const fixture::TempFolder dir("zd-ipc");
  {
    ScopedEnv data("VORQ_DATA_DIR", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    const auto sent = ipc::send_launch_request(LaunchRequest{});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), (IpcError{IpcError::Kind::NotRunning, "no data dir"}));
    EXPECT_EQ(sent.error().worded(), "not running: no data dir");
    EXPECT_EQ(ipc::send_envelope_text(LaunchRequest{}), std::unexpected(std::string("not running: no data dir")));
  }
  ScopedEnv data("VORQ_DATA_DIR", dir.path().string());
  const fs::path file = dir.path() / "ipc.json";
  // Each failure names the file: it tells the user which data folder was looked in.
  const auto failure = [] { return ipc::send_envelope(LaunchRequest{}).error(); };
  EXPECT_EQ(failure(), (IpcError{IpcError::Kind::NotRunning, file.string() + ": No such file or directory (os error 2)"}));
  ipc_test::write_file(file, "");
  EXPECT_EQ(failure().kind, IpcError::Kind::NotRunning);  // empty
  EXPECT_TRUE(failure().text.starts_with(file.string() + ": ")) << failure().text;
  ipc_test::write_file(file, "{\"port\":1}");
  EXPECT_EQ(failure().kind, IpcError::Kind::NotRunning);  // malformed
  EXPECT_TRUE(failure().text.starts_with(file.string() + ": ")) << failure().text;
  std::uint16_t free_port = 0;
  {
    CannedPeer closed(std::nullopt);  // take a port, then give it up
    free_port = closed.port();
  }
  ipc_test::write_file(file, ipc::encode_endpoint({free_port, "t", 1}));
  const auto stale = ipc::send_envelope(LaunchRequest{});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, IpcError::Kind::NotRunning);
  EXPECT_EQ(stale.error().text,
            "port " + std::to_string(free_port) + " named in " + file.string() + ": Connection refused (os error 111)");
}

TEST(ChannelClient, Answers) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", dir.path().string());
  const auto against = [&](std::optional<std::string> answer) {
    auto peer = std::make_unique<CannedPeer>(std::move(answer));
    ipc_test::write_file(dir.path() / "ipc.json", ipc::encode_endpoint({peer->port(), "tok", 1}));
    return peer;
  };
  {
    auto peer = against("ok\r\n");
    LaunchRequest r;
    r.url = "u";
    EXPECT_EQ(ipc::send_envelope(r), "ok");
    peer.reset();
    peer = against("ok\r\n");
    EXPECT_TRUE(ipc::send_launch_request(r));
    const auto decoded = ipc::decode_request(peer->received());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->token, "tok");  // the token comes from the channel file
    EXPECT_EQ(decoded->request, r);
  }
  {
    auto peer = against("denied\n");
    const auto sent = ipc::send_launch_request(LaunchRequest{});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), (IpcError{IpcError::Kind::Refused, "denied"}));
    EXPECT_EQ(sent.error().worded(), "refused: denied");
  }
  {
    auto peer = against(std::nullopt);
    EXPECT_EQ(ipc::send_envelope(LaunchRequest{}), "");
  }
  {
    auto peer = against(std::nullopt);
    EXPECT_EQ(ipc::send_launch_request(LaunchRequest{}).error(), (IpcError{IpcError::Kind::Refused, "no answer"}));
  }
  {
    auto peer = against("{\"ok\":true}\nrest");
    EXPECT_EQ(ipc::send_envelope_text(LaunchRequest{}), "{\"ok\":true}");
  }
}

TEST(ChannelClient, RetriesUntilTheLimit) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", dir.path().string());
  const auto failure = ipc::hand_off_with_retries(LaunchRequest{}, 300ms);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->starts_with("not running: ")) << *failure;
}

// Both ends refuse a peer of another user (needs root to act as another user).
TEST(ChannelClient, OtherUsersAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", dir.path().string());

  // Another user's listener on the published port never gets our token.
  int port_pipe[2];
  ASSERT_EQ(::pipe(port_pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    std::uint16_t port = 0;
    const int fd = ipc_test::listen_on_loopback(port);
    (void)!::write(port_pipe[1], &port, sizeof port);
    const int c = ::accept(fd, nullptr, nullptr);
    char buf[256];
    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
    ::_exit(n > 0 ? 1 : 0);  // 1: something reached it
  }
  std::uint16_t port = 0;
  ASSERT_EQ(::read(port_pipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  ipc_test::write_file(dir.path() / "ipc.json", ipc::encode_endpoint({port, "tok", 1}));
  const auto sent = ipc::send_envelope(LaunchRequest{});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), (IpcError{IpcError::Kind::NotRunning, "port " + std::to_string(port) + " is held by another user"}));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(port_pipe[0]);
  ::close(port_pipe[1]);

  // Our listener closes another user's connection without an answer.
  auto [tx, rx] = ipc::handoff_queue();
  auto listener = ipc::ChannelListener::start(ipc::AppInbox{tx, [] {}}, std::nullopt);
  ASSERT_TRUE(listener);
  const std::string request = ipc::encode_envelope((*listener)->endpoint().token, LaunchRequest{});
  const std::uint16_t ours = (*listener)->endpoint().port;
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = connect_to(ours);
    send_all(fd, request);
    ::_exit(read_to_end(fd).empty() ? 0 : 1);
  }
  ::waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(rx.try_recv());
}

}  // namespace
