#include "ipc/channel_client.h"

#include "ipc/channel_file.h"
#include "ipc/channel_server.h"
#include "ipc/envelope.h"
#include "ipc/internal/os_error.h"
#include "ipc/internal/read_file.h"
#include "ipc/internal/socket_owner.h"
#include "ipc/internal/text.h"
#include "core/unique_fd.h"
#include "core/utf8.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace ipc {
namespace {

using posix::UniqueFd;
using std::chrono::milliseconds;

constexpr milliseconds kConnectTimeout{500};
constexpr milliseconds kReplyReadTimeout{2000};
// The server waits up to 2 s for the application's automation answer and then answers "timeout"
// (a request it took, while no "working" line came for 2 s); reading a little longer lets that
// answer arrive instead of a read failure of our own.
constexpr milliseconds kAutomationReadTimeout{3000};
constexpr milliseconds kRetryPause{100};
constexpr std::size_t kReadBuffer = 8192;

IpcError not_running(std::string text) { return IpcError{IpcError::Kind::NotRunning, std::move(text)}; }
IpcError refused(std::string text) { return IpcError{IpcError::Kind::Refused, std::move(text)}; }
std::string last_error_text() { return internal::os_error_text(internal::last_os_error()); }

// 127.0.0.1:port, as a connection's far end.
sockaddr_storage loopback_address(std::uint16_t port) {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return storage;
}

// Connects to `address` within the time-out; the error is the system's description.
std::expected<UniqueFd, std::string> connect_loopback(const sockaddr_storage& address) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(last_error_text());
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(sockaddr_in)) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(last_error_text());
    pollfd p{fd.get(), POLLOUT, 0};
    int rc = 0;
    do {
      rc = ::poll(&p, 1, static_cast<int>(kConnectTimeout.count()));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return std::unexpected(last_error_text());
    if (rc == 0) return std::unexpected(internal::os_error_text(std::make_error_code(std::errc::timed_out)));
    // A connection that failed reports an error or a hang-up beside writable: only then is there
    // an error to ask for.
    if ((p.revents & (POLLERR | POLLHUP)) != 0) {
      int error = 0;
      socklen_t len = sizeof error;
      ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &len);
      if (error != 0) return std::unexpected(internal::os_error_text({error, std::system_category()}));
    }
  }
  // Made above with no status flag but O_NONBLOCK: blocking from here on.
  ::fcntl(fd.get(), F_SETFL, 0);
  return fd;
}

std::expected<void, std::string> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error_text());
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

struct AnswerLine {
  std::string text;
  bool nothing = false;  // the stream ended or was reset before a byte of the answer came
};

// Up to the first LF or the end of the stream, each read waiting at most the read time-out. With
// `skip_working` the "working" lines an instance sends while it carries the request out are passed
// over: each restarts the read time-out, and the answer is the line after them.
std::expected<AnswerLine, std::string> read_answer_line(int fd, bool skip_working = false) {
  AnswerLine out;
  char buffer[kReadBuffer];
  bool any = false;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return std::unexpected(internal::os_error_text(std::make_error_code(std::errc::timed_out)));
      }
      if (!any && errno == ECONNRESET) {
        out.nothing = true;
        return out;
      }
      return std::unexpected(last_error_text());
    }
    if (n == 0) {
      out.nothing = !any;
      break;
    }
    any = true;
    std::string_view got(buffer, static_cast<std::size_t>(n));
    bool ended = false;
    while (!got.empty()) {
      const std::size_t lf = got.find('\n');
      out.text.append(got.substr(0, lf));
      if (lf == std::string_view::npos) break;
      got.remove_prefix(lf + 1);
      if (skip_working && out.text == kWorkingLine) {
        out.text.clear();
        continue;
      }
      ended = true;
      break;
    }
    if (ended) break;
  }
  if (!utf8::valid(out.text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return out;
}

std::expected<std::string, std::string> read_answer(int fd, bool skip_working) {
  auto line = read_answer_line(fd, skip_working);
  if (!line) return std::unexpected(std::move(line.error()));
  return std::move(line->text);
}

}  // namespace

std::string IpcError::worded() const {
  return (kind == Kind::Refused ? "refused: " : "not running: ") + text;
}

namespace {

void set_reply_timeout(int fd, const LaunchRequest& request) {
  timeval tv{};
  const milliseconds read_timeout = is_automation(request) ? kAutomationReadTimeout : kReplyReadTimeout;
  tv.tv_sec = static_cast<time_t>(read_timeout.count() / 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

struct Opened {
  UniqueFd fd;
  std::string token;
};

// Reads the channel file and connects to the instance it names. The failures name the file: it
// tells which data folder was looked in (a service started with --data has its own).
std::expected<Opened, IpcError> open_channel() {
  const auto file = endpoint_file();
  if (!file) return std::unexpected(not_running("no data dir"));
  const auto bytes = internal::read_file(*file);
  if (!bytes) return std::unexpected(not_running(file->string() + ": " + internal::os_error_text(bytes.error())));
  const auto endpoint = read_endpoint(*bytes);
  if (!endpoint) return std::unexpected(not_running(file->string() + ": " + endpoint.error()));

  const sockaddr_storage far = loopback_address(endpoint->port);
  auto fd = connect_loopback(far);
  if (!fd) {
    return std::unexpected(
        not_running("port " + std::to_string(endpoint->port) + " named in " + file->string() + ": " + fd.error()));
  }
  // The token must only reach our own instance: a port left free by it may have been taken since.
  // The far end is the address connected to; only the near end's port is asked for.
  sockaddr_storage near{};
  socklen_t near_length = sizeof near;
  if (::getsockname(fd->get(), reinterpret_cast<sockaddr*>(&near), &near_length) != 0 ||
      !internal::peer_is_same_user(near, far)) {
    return std::unexpected(not_running("port " + std::to_string(endpoint->port) + " is held by another user"));
  }
  return Opened{std::move(*fd), endpoint->token};
}

// Connects to the running instance and sends the request; the connection is left to read the answer.
std::expected<UniqueFd, IpcError> send_request(const LaunchRequest& request) {
  auto opened = open_channel();
  if (!opened) return std::unexpected(std::move(opened.error()));
  set_reply_timeout(opened->fd.get(), request);
  if (auto sent = write_all(opened->fd.get(), encode_envelope(opened->token, request, false, is_automation(request))); !sent) {
    return std::unexpected(refused(sent.error()));
  }
  return std::move(opened->fd);
}

}  // namespace

std::expected<std::string, IpcError> send_envelope(const LaunchRequest& request) {
  auto fd = send_request(request);
  if (!fd) return std::unexpected(std::move(fd.error()));
  auto answer = read_answer(fd->get(), is_automation(request));
  if (!answer) return std::unexpected(refused(answer.error()));
  return std::string(internal::trim_end_white_space(*answer));
}

std::expected<void, IpcError> send_launch_request(const LaunchRequest& request) {
  auto answer = send_envelope(request);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const std::string_view trimmed = internal::trim_white_space(*answer);
  if (trimmed == "ok") return {};
  if (answer->empty()) return std::unexpected(refused("no answer"));
  return std::unexpected(refused(std::move(*answer)));
}

std::optional<std::string> hand_off_with_retries(const LaunchRequest& request, milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto sent = send_launch_request(request);
    if (sent) return std::nullopt;
    // The instance itself refused the request ("refused: why"): asking again changes nothing.
    if (sent.error().kind == IpcError::Kind::Refused && sent.error().text.starts_with("refused: ")) return sent.error().text;
    if (std::chrono::steady_clock::now() - start >= limit) return sent.error().worded();
    std::this_thread::sleep_for(kRetryPause);
  }
}

std::expected<std::string, std::string> send_envelope_text(const LaunchRequest& request) {
  auto answer = send_envelope(request);
  if (!answer) return std::unexpected(answer.error().worded());
  return std::move(*answer);
}

std::expected<std::string, IpcError> KeptConnection::send(const LaunchRequest& request) {
  // One the instance may be about to close for idleness is not tried; one it closed unread meanwhile
  // (it never reads a request it closes on) is given up and the request sent on a new one.
  const auto now = std::chrono::steady_clock::now();
  if (fd_ && now - last_used_ > kKeptIdle / 2) fd_.reset();
  for (bool reused = static_cast<bool>(fd_);; reused = false) {
    if (!fd_) {
      auto opened = open_channel();
      if (!opened) return std::unexpected(std::move(opened.error()));
      fd_ = std::move(opened->fd);
      token_ = std::move(opened->token);
      automation_timeout_.reset();
    }
    // A socket option is a system call: a burst of hand-offs on one connection sets it once.
    if (const bool automation = is_automation(request); automation_timeout_ != automation) {
      set_reply_timeout(fd_.get(), request);
      automation_timeout_ = automation;
    }
    auto sent = write_all(fd_.get(), encode_envelope(token_, request, true, is_automation(request)));
    std::expected<AnswerLine, std::string> answer =
        sent ? read_answer_line(fd_.get(), is_automation(request)) : std::expected<AnswerLine, std::string>(AnswerLine{.text = {}, .nothing = true});
    if (answer && answer->nothing && reused) {
      fd_.reset();
      continue;
    }
    last_used_ = std::chrono::steady_clock::now();
    if (!sent) {
      fd_.reset();
      return std::unexpected(refused(sent.error()));
    }
    if (!answer || answer->nothing) {
      fd_.reset();
      if (!answer) return std::unexpected(refused(std::move(answer.error())));
    }
    // An instance that refused the request or does not keep connections has closed this one.
    const std::string_view text = internal::trim_end_white_space(answer->text);
    if (text == "denied" || text.starts_with("too-large")) fd_.reset();
    return std::string(text);
  }
}

std::expected<std::string_view, std::string> AnswerStream::next() {
  while (!ended_) {
    const ssize_t n = ::recv(fd_.get(), buffer_, sizeof buffer_, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return std::unexpected(refused(internal::os_error_text(std::make_error_code(std::errc::timed_out))).worded());
      }
      return std::unexpected(refused(last_error_text()).worded());
    }
    if (n == 0) break;
    std::string_view got(buffer_, static_cast<std::size_t>(n));
    // Before the answer: the "working" lines, each restarting the read time-out, are passed over;
    // a line start that may still be one is held until its next bytes tell.
    while (!answering_) {
      const std::size_t lf = got.find('\n');
      const std::string_view part = got.substr(0, lf);
      if (lead_.size() + part.size() > kWorkingLine.size() ||
          kWorkingLine.substr(lead_.size(), part.size()) != part) {
        answering_ = true;
      } else if (lf == std::string_view::npos) {
        lead_ += part;
        got = {};
        break;
      } else if (lead_.size() + part.size() == kWorkingLine.size()) {
        lead_.clear();
        got.remove_prefix(lf + 1);
      } else {
        answering_ = true;
      }
    }
    if (!answering_) continue;
    if (const std::size_t lf = got.find('\n'); lf != std::string_view::npos) {
      got = got.substr(0, lf);
      ended_ = true;
    }
    if (!lead_.empty()) {
      joined_ = std::move(lead_);
      lead_.clear();
      joined_.append(got);
      return std::string_view(joined_);
    }
    if (!got.empty()) return got;
  }
  ended_ = true;
  // A stream that ended inside what might have been a "working" line: that was the answer.
  if (!lead_.empty()) {
    joined_ = std::move(lead_);
    lead_.clear();
    return std::string_view(joined_);
  }
  return std::string_view{};
}

std::expected<AnswerStream, std::string> open_answer_stream(const LaunchRequest& request) {
  auto fd = send_request(request);
  if (!fd) return std::unexpected(fd.error().worded());
  return AnswerStream(std::move(*fd));
}

}  // namespace ipc
