// A client that sends many requests on one kept connection, against instances served by the
// channel's own server code: one that keeps connections, one that is started again meanwhile, and
// one that closes every connection after its answer (an instance from before kept connections).
#include "ipc/channel_client.h"
#include "ipc/channel_file.h"
#include "ipc/channel_server.h"

#include "test_support.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ipc::LaunchRequest;
using ipc_test::ScopedEnv;

namespace {

// An instance on its own port that counts the connections it accepts and queues what it is sent.
class CountingInstance {
 public:
  CountingInstance(const fs::path& channel_file, bool keeps) : keeps_(keeps) {
    auto [tx, rx] = ipc::handoff_queue();
    sender_.emplace(std::move(tx));
    receiver_.emplace(std::move(rx));
    std::uint16_t port = 0;
    fd_ = ipc_test::listen_on_loopback(port);
    endpoint_ = ipc::Endpoint{port, "token-" + std::to_string(port), 1};
    ipc_test::write_file(channel_file, ipc::encode_endpoint(endpoint_));
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        ++accepted_;
        serving_ = c;
        const ipc::AppInbox inbox{*sender_, nullptr};
        if (keeps_) {
          ipc::serve_connection(c, endpoint_.token, inbox);
        } else {
          (void)ipc::serve_request(c, endpoint_.token, inbox);
        }
        serving_ = -1;
        ::close(c);
      }
    });
  }
  // Ends as the channel's listener does: no more connections, and the one in service stops reading.
  ~CountingInstance() {
    ::shutdown(fd_, SHUT_RDWR);
    if (const int c = serving_.load(); c >= 0) ::shutdown(c, SHUT_RD);
    thread_.join();
    ::close(fd_);
  }
  int accepted() const { return accepted_.load(); }
  std::optional<std::string> next_url() {
    auto got = receiver_->recv_for(5s);
    if (!got || !got->request.url) return std::nullopt;
    return *got->request.url;
  }

 private:
  bool keeps_;
  int fd_ = -1;
  ipc::Endpoint endpoint_;
  std::optional<ipc::HandOffSender> sender_;
  std::optional<ipc::HandOffReceiver> receiver_;
  std::atomic<int> accepted_{0};
  std::atomic<int> serving_{-1};
  std::thread thread_;
};

LaunchRequest download(int i) {
  LaunchRequest r;
  r.url = "https://example.com/" + std::to_string(i);
  r.silent = true;
  return r;
}

TEST(KeptConnection, ManyRequestsGoOverOneConnectionAndANewStartIsFollowed) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", dir.path().string());
  const fs::path file = dir.path() / "ipc.json";
  ipc::KeptConnection connection;
  {
    CountingInstance instance(file, true);
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(connection.send(download(i)), "ok");
      EXPECT_EQ(instance.next_url(), "https://example.com/" + std::to_string(i));
    }
    EXPECT_EQ(instance.accepted(), 1);
  }
  // The instance ended and another started: its connection is gone, and the next request is
  // sent once, on a connection to the new one.
  CountingInstance again(file, true);
  EXPECT_EQ(connection.send(download(20)), "ok");
  EXPECT_EQ(again.next_url(), "https://example.com/20");
  EXPECT_EQ(connection.send(download(21)), "ok");
  EXPECT_EQ(again.next_url(), "https://example.com/21");
  EXPECT_EQ(again.accepted(), 1);
}

TEST(KeptConnection, AnInstanceThatClosesAfterEachAnswerStillHearsEveryRequestOnce) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", dir.path().string());
  CountingInstance instance(dir.path() / "ipc.json", false);
  ipc::KeptConnection connection;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(connection.send(download(i)), "ok");
    EXPECT_EQ(instance.next_url(), "https://example.com/" + std::to_string(i));
  }
  EXPECT_EQ(instance.accepted(), 5);
}

}  // namespace
