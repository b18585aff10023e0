// The JSON-RPC serve loop over pipes: the handshake, the tool list, calls answered as they finish,
// protocol errors, and how the input's end ends the service.
#include "core/json_value.h"
#include "mcp/app_channel.h"
#include "mcp/internal/line_reader.h"
#include "mcp/server.h"
#include "mcp/tools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <set>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"test","version":"1"}}})";

// Holds list requests until released, so a later call can overtake them.
class GatedChannel : public mcp::AppChannel {
 public:
  std::expected<std::string, std::string> send(const ipc::LaunchRequest& request) override {
    if (request.query) {
      ++entered;
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return open_; });
      return std::string(R"({"downloads":[],"speed":0})");
    }
    return std::string("ok");
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
  }
  std::atomic<int> entered{0};  // list requests that reached the program

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
};

class Serving : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(to_server_), 0);
    ASSERT_EQ(::pipe(from_server_), 0);
    served_ = std::async(std::launch::async, [this] {
      auto r = mcp::serve(to_server_[0], from_server_[1], tools_);
      ::close(from_server_[1]);
      return r;
    });
  }
  void TearDown() override {
    close_input();
    if (served_.valid()) served_.wait();
    ::close(to_server_[0]);
    ::close(from_server_[0]);
  }
  void send(std::string_view line) {
    const std::string text = std::string(line) + "\n";
    ASSERT_EQ(::write(to_server_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_input() {
    if (to_server_[1] >= 0) ::close(std::exchange(to_server_[1], -1));
  }
  // The next line the server wrote, parsed.
  json::Value receive() {
    std::string line;
    char c;
    while (::read(from_server_[0], &c, 1) == 1 && c != '\n') line += c;
    auto v = json::parse(line);
    EXPECT_TRUE(v) << line;
    return v ? *v : json::Value();
  }
  std::expected<void, std::string> result() { return served_.get(); }

  std::shared_ptr<GatedChannel> channel_ = std::make_shared<GatedChannel>();
  mcp::ToolServer tools_{channel_};
  int to_server_[2]{-1, -1};
  int from_server_[2]{-1, -1};
  std::future<std::expected<void, std::string>> served_;
};

TEST_F(Serving, HandshakeListCallsAndCleanEnd) {
  send(kInitialize);
  const auto init = receive();
  const auto* info = init.find("result");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(*info->find("protocolVersion")->as_string(), "2025-06-18");
  EXPECT_EQ(*info->find("serverInfo")->find("name")->as_string(), "zarodownload");
  EXPECT_EQ(*info->find("serverInfo")->find("version")->as_string(), "0.5.2");
  EXPECT_EQ(info->find("instructions")->as_string()->size(), 482u);
  EXPECT_NE(info->find("capabilities")->find("tools"), nullptr);
  EXPECT_EQ(info->find("capabilities")->find("prompts"), nullptr);

  send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  EXPECT_EQ(receive().find("result")->find("tools")->items().size(), 6u);

  // The list call waits for the program; the start_queue call behind it answers first.
  send(R"({"jsonrpc":"2.0","id":"slow","method":"tools/call","params":{"name":"list_downloads"}})");
  send(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"start_queue"}})");
  const auto quick = receive();
  EXPECT_EQ(*quick.find("id")->as_u64(), 3u);
  EXPECT_EQ(quick.find("result")->find("isError")->as_bool(), false);
  channel_->release();
  const auto slow = receive();
  EXPECT_EQ(*slow.find("id")->as_string(), "slow");
  EXPECT_EQ(*slow.find("result")->find("content")->items()[0].find("text")->as_string(),
            R"({"downloads":[],"matching":0,"speed":0})");

  // Arguments of the wrong kind are the tool's error, for the assistant to correct; a tool that
  // does not exist is the protocol's.
  send(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"pause_downloads","arguments":{"ids":3}}})");
  const auto bad = receive();
  EXPECT_EQ(bad.find("error"), nullptr);
  ASSERT_NE(bad.find("result"), nullptr);
  EXPECT_EQ(bad.find("result")->find("isError")->as_bool(), true);
  EXPECT_EQ(*bad.find("result")->find("content")->items()[0].find("text")->as_string(),
            "Invalid arguments for pause_downloads: `ids`: invalid type: integer `3`, expected a sequence.");
  send(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"pause_everything","arguments":{}}})");
  const auto unknown = receive();
  EXPECT_EQ(*unknown.find("error")->find("code")->as_i64(), -32602);
  EXPECT_EQ(*unknown.find("error")->find("message")->as_string(), "Unknown tool: pause_everything");
  send(R"({"jsonrpc":"2.0","id":5,"method":"prompts/list"})");
  EXPECT_EQ(*receive().find("error")->find("code")->as_i64(), -32601);
  send("{not json");
  EXPECT_EQ(*receive().find("error")->find("code")->as_i64(), -32700);
  send(R"({"jsonrpc":"2.0","id":6,"method":"ping"})");
  EXPECT_NE(receive().find("result"), nullptr);

  close_input();
  EXPECT_TRUE(result());
}

TEST_F(Serving, InputEndingBeforeInitialisationFails) {
  close_input();
  const auto r = result();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("initialize"), std::string::npos);
}

// Requests before the handshake are refused one by one; a ping is answered and the session starts
// once the client initializes.
TEST_F(Serving, RequestsBeforeInitializeAreRefusedAndServingGoesOn) {
  send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  const auto early = receive();
  EXPECT_EQ(*early.find("id")->as_u64(), 1u);
  EXPECT_EQ(*early.find("error")->find("code")->as_i64(), -32600);
  send("{not json");
  EXPECT_EQ(*receive().find("error")->find("code")->as_i64(), -32700);
  send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  EXPECT_NE(receive().find("result"), nullptr);
  send(kInitialize);
  EXPECT_NE(receive().find("result")->find("serverInfo"), nullptr);
  send(kInitialize);
  EXPECT_EQ(*receive().find("error")->find("code")->as_i64(), -32600) << "a second initialize";
  send(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})");
  EXPECT_EQ(receive().find("result")->find("tools")->items().size(), 6u);
  close_input();
  EXPECT_TRUE(result());
}

// Every message that is neither a request, a notification nor an answer gets an error, with its id
// when it has a usable one; answers to us get none.
TEST_F(Serving, MalformedMessagesAreAnswered) {
  send(kInitialize);
  receive();
  struct Case {
    const char* line;
    const char* id;  // as written in the answer
    int code;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":31,"method":5})", "31", -32600},
      {R"({"jsonrpc":"2.0","id":32})", "32", -32600},
      {R"({"jsonrpc":"2.0","method":null})", "null", -32600},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", "null", -32600},
      {R"([{"jsonrpc":"2.0","id":33,"method":"ping"}])", "null", -32600},
      {R"({"jsonrpc":"2.0","id":"x","method":""})", R"("x")", -32601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    send(R"({"jsonrpc":"2.0","id":"a1","result":{}})");  // an answer: no reply
    send(c.line);
    const auto answer = receive();
    const auto* id = answer.find("id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->is_null() ? "null" : id->as_string() ? "\"" + *id->as_string() + "\"" : id->number_text(), c.id);
    ASSERT_NE(answer.find("error"), nullptr);
    EXPECT_EQ(*answer.find("error")->find("code")->as_i64(), c.code);
  }
  close_input();
  EXPECT_TRUE(result());
}

// The input's lines however the writes cut them: many lines in one read, a line over two reads, a
// line past the limit (reported once, with what follows it served), and a last line without its
// line feed.
TEST(LineReading, LinesAsWrittenWhateverTheReads) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::vector<std::string> lines;  // "!" for a line reported as too long
  };
  const std::string many = [] {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }();
  std::vector<std::string> many_lines;
  for (int i = 0; i < 2000; ++i) many_lines.push_back("line " + std::to_string(i));
  const Case cases[] = {
      {"one line", {"a\n"}, {"a"}},
      {"many lines in one write", {many}, many_lines},
      {"a line over two writes", {"ab", "c\nd\n"}, {"abc", "d"}},
      {"empty lines", {"\n\na\n"}, {"", "", "a"}},
      {"too long, then served", {"x" + std::string(20, 'y') + "\nok\n"}, {"!", "ok"}},
      {"too long over writes", {std::string(12, 'y'), std::string(12, 'y'), "y\nok\n"}, {"!", "ok"}},
      {"at the limit", {std::string(16, 'z') + "\n"}, {std::string(16, 'z')}},
      {"last line without its feed", {"a\nb"}, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
      for (const auto& w : c.writes) {
        for (std::string_view rest = w; !rest.empty();) {
          const ssize_t n = ::write(fds[1], rest.data(), rest.size());
          if (n <= 0) break;
          rest.remove_prefix(static_cast<std::size_t>(n));
        }
      }
      ::close(fds[1]);
    });
    mcp::LineReader reader(fds[0], 16);
    std::vector<std::string> got;
    for (;;) {
      auto line = reader.next();
      ASSERT_TRUE(line) << line.error();
      if (!*line) break;
      got.push_back((*line)->too_long ? "!" : (*line)->text);
    }
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(got, c.lines);
  }
}

// A line past the limit is refused without being read as a request, and the next one is served.
TEST_F(Serving, OverlongLineIsRefused) {
  send(kInitialize);
  receive();
  const std::string padded = R"({"jsonrpc":"2.0","id":7,"method":"ping","params":{"pad":")" + std::string(5 << 20, 'x') + "\"}}";
  std::thread writer([&] { send(padded); });
  const auto refused = receive();
  writer.join();
  EXPECT_TRUE(refused.find("id")->is_null());
  EXPECT_EQ(*refused.find("error")->find("code")->as_i64(), -32600);
  send(R"({"jsonrpc":"2.0","id":8,"method":"ping"})");
  EXPECT_EQ(*receive().find("id")->as_u64(), 8u);
  close_input();
  EXPECT_TRUE(result());
}

}  // namespace

namespace {

// Many calls in one session are all answered, each by its own id.
TEST_F(Serving, ManyCallsInOneSessionAreAllAnswered) {
  send(kInitialize);
  receive();
  for (int i = 0; i < 300; ++i) {
    send(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"tools/call","params":{"name":"start_queue"}})");
    const auto answer = receive();
    ASSERT_EQ(*answer.find("id")->as_u64(), static_cast<std::uint64_t>(i));
    EXPECT_EQ(answer.find("result")->find("isError")->as_bool(), false);
  }
  close_input();
  EXPECT_TRUE(result());
}

// The threads of this process.
std::size_t thread_count() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A thousand calls written at once while the program holds every one: the server reads only a
// few of them ahead, on a bounded pool of threads (the rest wait in the pipe), and answers all of
// them once the program answers.
TEST_F(Serving, ABurstOfCallsIsReadAFewAtATime) {
  send(kInitialize);
  receive();
  const std::size_t threads_before = thread_count();
  constexpr int kCalls = 1000;
  std::thread client([this] {
    for (int i = 0; i < kCalls; ++i)
      send(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"tools/call","params":{"name":"list_downloads"}})");
  });
  ASSERT_TRUE(wait_until([&] { return channel_->entered >= 16; }, std::chrono::seconds(10))) << channel_->entered;
  EXPECT_FALSE(wait_until([&] { return channel_->entered > 16; }, std::chrono::milliseconds(300)))
      << channel_->entered << " calls were taken in at once";
  EXPECT_LE(thread_count(), threads_before + 17) << "a thread for every call";
  channel_->release();
  std::set<std::uint64_t> answered;
  for (int i = 0; i < kCalls; ++i) {
    const auto answer = receive();
    ASSERT_NE(answer.find("result"), nullptr);
    answered.insert(*answer.find("id")->as_u64());
  }
  client.join();
  EXPECT_EQ(answered.size(), static_cast<std::size_t>(kCalls));
  close_input();
  EXPECT_TRUE(result());
}

}  // namespace
