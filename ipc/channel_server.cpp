#include "ipc/channel_server.h"

#include "ipc/envelope.h"
#include "core/utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace ipc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kReadChunk = 65536;
constexpr milliseconds kRequestReadTimeout{250};
constexpr milliseconds kReadDeadline{3000};
constexpr milliseconds kVerdictWait{1500};
constexpr milliseconds kTakenVerdictWait{400};
constexpr milliseconds kDiscardTime{1000};
constexpr std::size_t kDiscardLimit = 4 * kMaxRequestLine;

bool set_read_timeout(int fd, milliseconds t) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(t.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void send_all(int fd, std::string_view rest) {
  while (!rest.empty()) {
    const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the peer is gone; nothing to report
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void answer(int fd, std::string_view line) {
  std::string text(line);
  text += '\n';
  send_all(fd, text);
}

// Sends what the socket takes of `text` without waiting and leaves the rest in it (nothing when
// the peer is gone: there is nobody to send it to).
void send_what_fits(int fd, std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      sent = text.size();
      break;
    }
    sent += static_cast<std::size_t>(n);
  }
  text.erase(0, sent);
}

// "too-large", then let the peer finish sending so that it can read the answer.
void refuse_too_large(int fd) {
  answer(fd, "too-large");
  ::shutdown(fd, SHUT_WR);
  set_read_timeout(fd, kRequestReadTimeout);
  const auto start = Clock::now();
  std::size_t discarded = 0;
  std::string chunk(kReadChunk, '\0');
  while (Clock::now() - start < kDiscardTime && discarded < kDiscardLimit) {
    const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return;
    }
    discarded += static_cast<std::size_t>(n);
  }
}

enum class ReadOutcome { Line, TooLarge, Drop, Ended };

// Reads up to the first LF (or the end of the stream) into `line`, beginning with `carried` (bytes
// of a kept connection read after the previous request's LF), and leaves there what came after
// this one's LF: a client may send its next request before it has read this answer.
ReadOutcome read_line(int fd, std::string& line, std::string& carried) {
  const auto start = Clock::now();
  std::string buffer = std::move(carried);
  carried.clear();
  std::size_t searched = 0;
  for (;;) {
    if (const std::size_t lf = buffer.find('\n', searched); lf != std::string::npos) {
      if (lf > kMaxRequestLine) return ReadOutcome::TooLarge;
      carried.assign(buffer, lf + 1);
      buffer.resize(lf);
      line = std::move(buffer);
      return ReadOutcome::Line;
    }
    searched = buffer.size();
    if (buffer.size() > kMaxRequestLine) return ReadOutcome::TooLarge;
    if (Clock::now() - start > kReadDeadline) return ReadOutcome::Drop;
    // Read on the stack and appended: a request is a few hundred bytes, and a chunk-sized line
    // would be allocated and cleared for each one.
    std::array<char, kReadChunk> chunk;
    const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return ReadOutcome::Drop;
    }
    buffer.append(chunk.data(), static_cast<std::size_t>(n));
    if (n == 0) {
      if (buffer.empty()) return ReadOutcome::Ended;  // closed without a request: nobody to answer
      line = std::move(buffer);
      return line.size() > kMaxRequestLine ? ReadOutcome::TooLarge : ReadOutcome::Line;
    }
  }
}

// A request line of an HTTP client ("GET / HTTP/1.1"): its last word begins with "HTTP/".
bool looks_like_http(std::string_view line) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t space = line.rfind(' ');
  const std::string_view last = space == std::string_view::npos ? line : line.substr(space + 1);
  return last.starts_with("HTTP/");
}

// Waits until `until` for the socket to become readable; poll's outcome (0: the time ran out),
// with what it saw in `p`.
int wait_readable(pollfd& p, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
    const int rc = ::poll(&p, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

// Waits up to `limit` for the next request of a kept connection to begin; false when none came
// or the peer closed.
bool next_request_begins(int fd, milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  return wait_readable(p, Clock::now() + limit) > 0 && (p.revents & POLLIN) != 0;
}

// After a request: the connection ends, or the next request may follow (waited for up to
// kKeptIdle), or it has begun already.
enum class Then { Close, Kept, Begun };

// A hand-off on a kept connection whose client waits for the verdict before it sends anything
// more. The thread that gives the verdict writes it to the socket itself, and this one waits on
// the socket alone for the next request: it is woken once, by that request, instead of once to
// pass the verdict on and again for the next request. The verdict's deadlines are the ones of a
// hand-off waited for (serve_one); a verdict not there when the next request begins, the peer
// hangs up or the first deadline passes is waited for as there.
Then hand_off_answered_by_sender(int fd, HandOff hand_off, AnswerReceiver& receiver, const AppInbox& inbox) {
  struct Written {
    std::string rest;  // what the socket did not take at once
    Clock::time_point at{};
  } written;
  receiver.deliver_to([fd, &written](std::optional<std::string> reply) {
    written.rest = reply ? std::move(*reply) : std::string("timeout");
    written.rest += '\n';
    written.at = Clock::now();
    send_what_fits(fd, written.rest);
  });
  if (inbox.queue.send(std::move(hand_off)) && inbox.wake) inbox.wake();
  const auto until = Clock::now() + kVerdictWait;
  pollfd p{fd, POLLIN, 0};
  const int rc = wait_readable(p, until);
  if (receiver.end_delivery()) {
    send_all(fd, written.rest);
    if (rc > 0) return (p.revents & POLLIN) != 0 ? Then::Begun : Then::Close;
    // Answered while the wait ran: the next request has what is left of the idle time since.
    const auto idle = std::chrono::duration_cast<milliseconds>(kKeptIdle - (Clock::now() - written.at));
    return next_request_begins(fd, idle) ? Then::Begun : Then::Close;
  }
  const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
  auto reply = receiver.wait_for(std::max(left, milliseconds(0)));
  if (!reply && !receiver.give_up()) reply = receiver.wait_for(kTakenVerdictWait);
  answer(fd, reply ? *reply : "timeout");
  return Then::Kept;
}

// One request of a kept or plain connection; `carried` as read_line takes it. The connection's
// read time-out is set before its first request (serve_request, serve_connection).
Then serve_one(int fd, std::string_view token, const AppInbox& inbox, std::string& carried) {
  std::string line;
  switch (read_line(fd, line, carried)) {
    case ReadOutcome::Drop:
    case ReadOutcome::Ended: return Then::Close;
    case ReadOutcome::TooLarge: refuse_too_large(fd); return Then::Close;
    case ReadOutcome::Line: break;
  }
  if (!utf8::valid(line) || looks_like_http(line)) return Then::Close;

  auto decoded = decode_request(line);
  if (!decoded || !token_matches(decoded->token, token)) {
    answer(fd, "denied");
    return Then::Close;
  }
  const bool keep = decoded->keep_open;
  const Then after = keep ? Then::Kept : Then::Close;
  const bool automation = is_automation(decoded->request);
  if (automation || inbox.hand_offs_answered) {
    auto [sender, receiver] = answer_slot();
    // A client that sent nothing past this request waits for its answer before the next one.
    if (!automation && keep && carried.empty()) {
      return hand_off_answered_by_sender(fd, HandOff{std::move(decoded->request), std::move(sender)}, receiver, inbox);
    }
    if (inbox.queue.send(HandOff{std::move(decoded->request), std::move(sender)}) && inbox.wake) inbox.wake();
    std::optional<std::string> reply;
    if (automation) {
      // An automation request is answered in the same step of the application that takes it, or
      // once the save it waits for is written: it is waited for while the application shows the
      // work goes on (the request made or taken, a save's progress), and answered "timeout" once
      // no sign came for the inbox's answer_idle. A client that reads them gets a "working" line
      // now and then, so that its own read time-out does not run out meanwhile.
      const bool beats = decoded->reads_working;
      reply = receiver.wait_while_working(inbox.answer_idle, [&] {
        if (beats) answer(fd, kWorkingLine);
      });
    } else {
      // A hand-off's client stops reading after 2 s: its verdict must come before that. One the
      // application took before the wait ran out is being carried out ("ok" waits for the list to
      // be on disk): its answer is the truth, and a "timeout" would make the sender ask a second
      // time. One not taken yet is dropped, so "timeout" is true.
      reply = receiver.wait_for(kVerdictWait);
      if (!reply && !receiver.give_up()) reply = receiver.wait_for(kTakenVerdictWait);
    }
    answer(fd, reply ? *reply : "timeout");
    return after;
  }
  if (!inbox.queue.send(HandOff{std::move(decoded->request), std::nullopt})) {
    answer(fd, "gone");
    return Then::Close;
  }
  if (inbox.wake) inbox.wake();
  answer(fd, "ok");
  return after;
}

}  // namespace

bool serve_request(int fd, std::string_view token, const AppInbox& inbox) {
  if (!set_read_timeout(fd, kRequestReadTimeout)) return false;
  std::string carried;
  return serve_one(fd, token, inbox, carried) != Then::Close;
}

void serve_connection(int fd, std::string_view token, const AppInbox& inbox) {
  // Once for all the connection's requests: nothing else changes the socket's time-out.
  if (!set_read_timeout(fd, kRequestReadTimeout)) return;
  std::string carried;
  for (;;) {
    const Then then = serve_one(fd, token, inbox, carried);
    if (then == Then::Close) return;
    if (then == Then::Kept && carried.empty() && !next_request_begins(fd, kKeptIdle)) return;
  }
}

std::optional<std::string> ask_app(const AppInbox& inbox, LaunchRequest request, std::chrono::milliseconds limit) {
  auto [sender, receiver] = answer_slot();
  if (!inbox.queue.send(HandOff{std::move(request), std::move(sender)})) return std::nullopt;
  if (inbox.wake) inbox.wake();
  return receiver.wait_for(limit);
}

}  // namespace ipc
