/*
 * Plays the server side of FTP with blocking sockets and plain threads. The constructor binds the
 * listener and starts the accept thread, which starts a serve thread for each client. There PASV
 * or EPSV opens a data listener and REST stores an offset, and the next RETR uses up both. Loops
 * that wait for input poll in short steps to notice the stopping flag, and the destructor shuts
 * the tracked sockets down so that blocked calls return before it joins the threads.
 */
#include "engine/tests/ftp_script_server.h"

#include "testing/pattern.h"

#include <poll.h>

#include <algorithm>
#include <asio.hpp>
#include <cctype>
#include <charconv>
#include <list>

namespace engine_test {
namespace {

using tcp = asio::ip::tcp;

// Upper bound of one data write; the stopping flag is looked at between pieces.
constexpr std::size_t kPiece = 65'536;

// Waits until the descriptor is readable (or accepting); false once `stopping` is set.
bool wait_readable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping.load()) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms timeout bounds how long a set stopping flag goes unnoticed.
    const int n = ::poll(&p, 1, 50);
    // A hang-up or socket error also counts as ready; the read or accept that follows reports it.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

std::string upper(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative values, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

struct ScriptFtpServer::Impl {
  // Declared first so that it outlives the acceptor and sockets built on it. It is never run,
  // since only synchronous calls are made.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::atomic<bool> stopping{false};
  std::mutex mu;
  // Entries stay until the server is destroyed, even after their connection has ended. Guarded by
  // mu, because the accept and serve threads both add to it.
  std::list<std::shared_ptr<tcp::socket>> sockets;

  std::shared_ptr<tcp::socket> track(tcp::socket s) {
    auto p = std::make_shared<tcp::socket>(std::move(s));
    std::lock_guard lock(mu);
    sockets.push_back(p);
    return p;
  }
};

ScriptFtpServer::ScriptFtpServer(Options options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(at.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(at);
  impl_->acceptor.listen();
  port_ = impl_->acceptor.local_endpoint().port();
  // Started last, because the thread uses the listener at once.
  acceptor_thread_ = std::thread([this] { accept_loop(); });
}

ScriptFtpServer::~ScriptFtpServer() {
  impl_->stopping = true;
  {
    // Released before the joins: a serve thread may still need this mutex in track() to finish.
    std::lock_guard lock(impl_->mu);
    for (auto& s : impl_->sockets) {
      asio::error_code ignored;
      s->shutdown(tcp::socket::shutdown_both, ignored);
    }
  }
  // Joined first, since only the accept thread adds to threads_; after this the vector can't grow
  // under the loop.
  acceptor_thread_.join();
  for (auto& t : threads_) t.join();
}

std::string ScriptFtpServer::url(std::string_view path) const {
  std::string p(path);
  if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
  return "ftp://127.0.0.1:" + std::to_string(port_) + p;
}

std::vector<std::string> ScriptFtpServer::commands() const {
  // Serve threads may still be appending, so the caller gets a copy made under the lock.
  std::lock_guard lock(mu_);
  return commands_;
}

void ScriptFtpServer::accept_loop() {
  while (wait_readable(impl_->acceptor.native_handle(), impl_->stopping)) {
    asio::error_code ec;
    tcp::socket s(impl_->io);
    impl_->acceptor.accept(s, ec);
    if (ec) continue;
    auto tracked = impl_->track(std::move(s));
    threads_.emplace_back([this, tracked] { serve(tracked); });
  }
}

void ScriptFtpServer::serve(std::shared_ptr<void> socket_ptr) {
  auto control = std::static_pointer_cast<tcp::socket>(socket_ptr);
  asio::error_code ec;
  auto send = [&](std::string_view text) {
    std::string line(text);
    line += "\r\n";
    asio::write(*control, asio::buffer(line), ec);
    return !ec;
  };
  // Bytes received but not yet handed out. One read may bring several commands or half of one:
  // "USER a\r\nPA" yields "USER a" and keeps "PA" for the next read.
  std::string pending;
  auto read_line = [&](std::string& line) {
    for (;;) {
      if (auto nl = pending.find('\n'); nl != std::string::npos) {
        line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      if (!wait_readable(control->native_handle(), impl_->stopping)) return false;
      char buf[4096];
      const std::size_t n = control->read_some(asio::buffer(buf), ec);
      if (ec || n == 0) return false;
      pending.append(buf, n);
    }
  };

  std::optional<tcp::acceptor> passive;
  std::uint64_t rest = 0;
  auto open_passive = [&]() -> std::uint16_t {
    // Replaces, and so closes, a listener left from an earlier PASV or EPSV.
    passive.emplace(impl_->io);
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
    passive->open(at.protocol());
    passive->bind(at);
    passive->listen();
    return passive->local_endpoint().port();
  };

  if (!send("220 script ready")) return;
  std::string line;
  while (read_line(line)) {
    {
      // Recorded before the answer goes out, so a client that has its reply finds the command in
      // commands().
      std::lock_guard lock(mu_);
      commands_.push_back(line);
    }
    const auto space = line.find(' ');
    const std::string verb = upper(line.substr(0, space));
    const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
    bool ok = true;
    if (verb == "USER") {
      ok = send("331 Password please");
    } else if (verb == "PASS") {
      ++logins_;
      ok = send("230 Logged in");
    } else if (verb == "TYPE" || verb == "OPTS" || verb == "NOOP" || verb == "MODE" || verb == "STRU") {
      ok = send("200 OK");
    } else if (verb == "FEAT") {
      std::string feats = "211-Features:\r\n SIZE\r\n MDTM\r\n EPSV\r\n PASV\r\n";
      if (options_.allow_rest) feats += " REST STREAM\r\n";
      feats += "211 End";
      ok = send(feats);
    } else if (verb == "SYST") {
      ok = send("215 UNIX Type: L8");
    } else if (verb == "PWD") {
      ok = send("257 \"/\" is the current directory");
    } else if (verb == "SIZE") {
      ok = options_.answer_size ? send("213 " + std::to_string(options_.size)) : send("502 SIZE not implemented");
    } else if (verb == "MDTM") {
      ok = options_.mdtm ? send("213 " + *options_.mdtm) : send("502 MDTM not implemented");
    } else if (verb == "REST") {
      if (!options_.allow_rest) {
        ok = send("502 REST not implemented");
      } else {
        std::uint64_t at = 0;
        // Text that isn't a number leaves the offset at 0.
        std::from_chars(arg.data(), arg.data() + arg.size(), at);
        rest = at;
        ok = send("350 Restarting at " + std::to_string(at));
      }
    } else if (verb == "PASV") {
      const std::uint16_t p = open_passive();
      ok = send("227 Entering Passive Mode (127,0,0,1," + std::to_string(p / 256) + "," + std::to_string(p % 256) +
                ")");
    } else if (verb == "EPSV") {
      ok = send("229 Entering Extended Passive Mode (|||" + std::to_string(open_passive()) + "|)");
    } else if (verb == "RETR") {
      if (!passive) {
        ok = send("425 Use PASV first");
        continue;
      }
      // An offset counts for one transfer only. It is taken after the listener check, so a RETR
      // refused with 425 keeps it.
      const std::uint64_t from = std::exchange(rest, 0);
      if (!send("150 Opening BINARY mode data connection")) break;
      if (!wait_readable(passive->native_handle(), impl_->stopping)) break;
      tcp::socket data(impl_->io);
      passive->accept(data, ec);
      passive.reset();
      if (ec) {
        ok = send("425 Can't open data connection");
        continue;
      }
      // An offset past the end gives an empty transfer: size 100 and REST 150 make end 150, and
      // nothing is sent.
      std::uint64_t end = std::max(options_.size, from);
      bool cut = false;
      // The exchange lets one RETR win across all control connections. With size 1000, offset 200
      // and a cut after 300, it sends bytes 200 to 499.
      if (options_.cut_first_after && !cut_done_.exchange(true)) {
        end = std::min(end, from + *options_.cut_first_after);
        cut = true;
      }
      auto tracked = impl_->track(std::move(data));
      bool broken = false;
      std::string piece;
      for (std::uint64_t at = from; at < end && !impl_->stopping.load();) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end - at));
        // The pattern is asked for by file offset, so a resumed transfer continues the same
        // content.
        piece = fixture::pattern(at, n);
        asio::write(*tracked, asio::buffer(piece), ec);
        if (ec) {
          broken = true;
          break;
        }
        at += n;
      }
      // The data connection ends before the final reply, because its closing marks the end of the
      // data.
      tracked->shutdown(tcp::socket::shutdown_both, ec);
      tracked->close(ec);
      ok = cut || broken ? send("426 Connection closed; transfer aborted") : send("226 Transfer complete");
    } else if (verb == "ABOR") {
      ok = send("226 Nothing to abort");
    } else if (verb == "QUIT") {
      send("221 Bye");
      break;
    } else {
      ok = send("502 Command not implemented");
    }
    if (!ok) break;
  }
  asio::error_code ignored;
  // The tracked list still holds this socket, so returning alone would not close it; the shutdown
  // tells the client.
  control->shutdown(tcp::socket::shutdown_both, ignored);
}

}  // namespace engine_test
