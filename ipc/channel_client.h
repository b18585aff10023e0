#pragma once
// The asking end of the channel, used by a second start, the command-line mode, the MCP server and
// the native-messaging host: read `ipc.json`, connect to 127.0.0.1 (500 ms), check that the
// listener belongs to this user, send one request with the file's token, read one answer line
// (2 s per read; 3 s for automation requests, whose answer the server may take 2 s to give).
// Every call blocks its thread; any number may run at once. A KeptConnection sends many on one.

#include "ipc/launch_request.h"

#include "core/unique_fd.h"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

struct IpcError {
  enum class Kind { NotRunning, Refused };
  Kind kind = Kind::NotRunning;
  std::string text;
  // "not running: {text}" or "refused: {text}".
  [[nodiscard]] std::string worded() const;
  bool operator==(const IpcError&) const = default;
};

// The answer line without trailing white space (may be empty).
std::expected<std::string, IpcError> send_envelope(const LaunchRequest& request);
// Success when the instance answered "ok"; its other answers (or "no answer") are Refused.
std::expected<void, IpcError> send_launch_request(const LaunchRequest& request);
// Tries send_launch_request every 100 ms until it succeeds, the instance refuses the request
// ("refused: why", given as it stands) or `limit` has passed (at least one try); none on success,
// else the last failure worded.
std::optional<std::string> hand_off_with_retries(const LaunchRequest& request, std::chrono::milliseconds limit);
// send_envelope with its failure worded.
std::expected<std::string, std::string> send_envelope_text(const LaunchRequest& request);

// One connection to the running instance that carries request after request, each asking the
// instance to keep it open: for a client that sends many (one connection instead of one per
// request). Answers as send_envelope; made on first use, and made again when the instance closed
// it (idle, or a new start). One thread at a time.
class KeptConnection {
 public:
  std::expected<std::string, IpcError> send(const LaunchRequest& request);

 private:
  posix::UniqueFd fd_;
  std::string token_;
  std::chrono::steady_clock::time_point last_used_{};
  // Whether `fd_`'s read time-out is an automation request's (unset on a new connection): set
  // again only when the next request is of the other kind.
  std::optional<bool> automation_timeout_;
};

// An answer read as it arrives, for one too large to hold at once (the whole list at 100,000
// downloads): the request is sent, and each next() gives the following piece of the answer line,
// up to its LF (never included). The "working" lines the instance sends before it while it makes
// the answer are passed over, as send_envelope does. The read time-outs are send_envelope's; the
// pieces are not checked for UTF-8 (the reader of the text does that).
class AnswerStream {
 public:
  explicit AnswerStream(posix::UniqueFd fd) : fd_(std::move(fd)) {}
  // The next piece; empty once the line (or the stream) has ended. The view holds until the next call.
  std::expected<std::string_view, std::string> next();

 private:
  posix::UniqueFd fd_;
  char buffer_[65536];
  bool ended_ = false;
  bool answering_ = false;  // a byte of the answer itself came
  std::string lead_;        // the start of a line that may yet be a "working" line
  std::string joined_;      // `lead_` given back with what followed it
};
// Connects and sends the request as send_envelope does; the failure is worded as send_envelope_text's.
std::expected<AnswerStream, std::string> open_answer_stream(const LaunchRequest& request);

}  // namespace ipc
