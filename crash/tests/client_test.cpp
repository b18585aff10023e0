#include "crash/client.h"
#include "crash/internal/wire.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A monitor that takes the connection and then never answers.
class SilentMonitor {
 public:
  SilentMonitor() {
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), path_.size());
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
  }
  ~SilentMonitor() {
    close_peer();
    ::close(listener_);
  }
  int accept() { return peer_ = ::accept(listener_, nullptr, nullptr); }
  void close_peer() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }
  const std::string& path() const { return path_; }

 private:
  const fixture::TempFolder folder_{"zd-crash-client"};  // a short path: a socket's name holds at most 107 bytes
  const std::string path_ = (folder_.path() / "s.sock").string();
  int listener_ = -1;
  int peer_ = -1;
};

TEST(CrashClient, WaitsOnASilentMonitorAreBounded) {
  SilentMonitor monitor;
  auto client = crash::CrashClient::connect(monitor.path(), ::getpid(), {200, 300});
  ASSERT_TRUE(client) << client.error();
  const int peer = monitor.accept();
  ASSERT_GE(peer, 0);

  auto started = Clock::now();
  (*client)->send_panic(crash::Panic{"m", "l", "t", "b"});
  EXPECT_LT(Clock::now() - started, 2s);
  EXPECT_GE(Clock::now() - started, 150ms) << "it waited for the answer";
  started = Clock::now();
  EXPECT_FALSE((*client)->request_dump(crash::wire::DumpRequest{}));
  EXPECT_LT(Clock::now() - started, 2s);

  // A monitor that died: no wait at all.
  monitor.close_peer();
  started = Clock::now();
  (*client)->send_closing();
  EXPECT_LT(Clock::now() - started, 150ms);
}

TEST(CrashClient, SameAppStateIsSentOnce) {
  SilentMonitor monitor;
  auto client = crash::CrashClient::connect(monitor.path(), ::getpid());
  ASSERT_TRUE(client) << client.error();
  const int peer = monitor.accept();
  const crash::AppState state{1, 0, 2, {"main"}, 1.0f};
  (*client)->send_app_state(state);
  (*client)->send_app_state(state);
  (*client)->send_app_state(crash::AppState{2, 0, 2, {"main"}, 1.0f});
  int messages = 0;
  char buffer[4096];
  std::uint32_t kind = 0;
  while (crash::wire::receive_message(peer, kind, buffer, sizeof buffer, 100) >= 0) ++messages;
  EXPECT_EQ(messages, 2);
}

TEST(CrashClient, RefusesAListenerThatIsNotTheMonitor) {
  SilentMonitor monitor;
  auto client = crash::CrashClient::connect(monitor.path(), ::getpid() + 1);
  ASSERT_FALSE(client);
  EXPECT_NE(client.error().find("another process"), std::string::npos);
}

}  // namespace
