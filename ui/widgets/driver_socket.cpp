/*
 * Serves driver commands over a Unix socket from a thread of its own. start_driver_socket checks
 * the environment switch and starts a Server, whose accept loop hands each client to a Connection
 * that alternates between reading a line and writing its answer. The handlers all run on the one
 * thread inside io_.run(), so commands from several clients are carried out one after another, off
 * the thread that started the server.
 */
#include "ui/widgets/driver_socket.h"

#include <sys/stat.h>

#include <asio/read_until.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <cstdlib>
#include <istream>
#include <string_view>
#include <thread>

#include "core/log.h"
#include "ipc/data_folder.h"
#include "ui/widgets/driver_commands.h"

namespace widgets {

namespace {

using asio::local::stream_protocol;

// Kept alive only by the shared pointer in its pending handler: when a read or write fails,
// nothing is queued again and the connection closes with its last reference.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(stream_protocol::socket socket) : socket_(std::move(socket)) {}
  void read() {
    asio::async_read_until(socket_, in_, '\n', [self = shared_from_this()](std::error_code ec, std::size_t) {
      if (ec) return;
      std::string line;
      std::istream stream(&self->in_);
      std::getline(stream, line);
      // Held in a member because async_write needs the bytes until it completes.
      self->out_ = driver_command(line) + "\n";
      asio::async_write(self->socket_, asio::buffer(self->out_), [self](std::error_code ec, std::size_t) {
        if (!ec) self->read();
      });
    });
  }

 private:
  stream_protocol::socket socket_;
  asio::streambuf in_;
  std::string out_;
};

class Server final : public DriverSocket {
 public:
  explicit Server(std::filesystem::path path) : path_(std::move(path)), acceptor_(io_) {}
  // The thread is joined before the members go, since its handlers use them.
  ~Server() override {
    io_.stop();
    if (thread_.joinable()) thread_.join();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const override { return path_; }

  std::error_code start() {
    std::error_code ec;
    // A socket file left over at this path would make bind fail.
    std::filesystem::remove(path_, ec);
    acceptor_.open(stream_protocol(), ec);
    if (!ec) acceptor_.bind(stream_protocol::endpoint(path_.string()), ec);
    // Owner only, before anyone can connect: nothing is accepted until listen.
    if (!ec && ::chmod(path_.c_str(), S_IRUSR | S_IWUSR) != 0) ec = std::error_code(errno, std::generic_category());
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return ec;
    // Queued before the thread starts, because run() returns at once when it has no work.
    accept();
    thread_ = std::thread([this] { io_.run(); });
    return {};
  }

 private:
  void accept() {
    acceptor_.async_accept([this](std::error_code ec, stream_protocol::socket socket) {
      if (ec) return;
      std::make_shared<Connection>(std::move(socket))->read();
      accept();
    });
  }

  std::filesystem::path path_;
  asio::io_context io_;
  stream_protocol::acceptor acceptor_;
  std::thread thread_;
};

bool switched_on() {
  const char* on = std::getenv("VORQ_TEST_DRIVER");
  return on && std::string_view(on) == "1";
}

}  // namespace

std::unique_ptr<DriverSocket> start_driver_socket(const std::filesystem::path& data_dir) {
  if (!switched_on()) return nullptr;
  auto server = std::make_unique<Server>(data_dir / kDriverSocketName);
  // After a failed start the server's destructor still removes the file that bind may have made.
  if (const std::error_code ec = server->start()) {
    logging::get("zarodownload::ui").warn("test driver socket {}: {}", server->path().string(), ec.message());
    return nullptr;
  }
  return server;
}

std::unique_ptr<DriverSocket> start_driver_socket() {
  if (!switched_on()) return nullptr;
  const auto dir = ipc::data_dir();
  if (!dir || !ipc::create_private_folder(*dir)) return nullptr;
  return start_driver_socket(*dir);
}

}  // namespace widgets
