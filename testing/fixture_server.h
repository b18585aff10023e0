#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A loopback HTTP/1.1 (optionally HTTPS) test peer that stages what real servers can't on demand:
// cut bodies, lying lengths, slow bodies, refusals, odd bytes. Bodies come from testing/pattern.h.
namespace fixture {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method, target;  // target as sent (origin or absolute form)
  HeaderList headers;          // in arrival order
  std::string body;            // Content-Length or chunked request body
  std::chrono::steady_clock::time_point received{};  // when its head had been read
  // Case-insensitive; the first one when repeated.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

// A file-like answer: GET/HEAD, single byte ranges, validators and staged faults.
struct Resource {
  std::uint64_t size = 0;             // pattern bytes [0, size) unless `body` is set
  std::optional<std::string> body{};  // explicit body instead of the pattern
  std::string content_type = "application/octet-stream";
  bool ranges = true;                 // false: ignore Range, answer 200 whole, no Accept-Ranges
  std::optional<std::string> etag{}, last_modified{};  // sent as is; If-Range compares with them
  bool ignore_if_range = false;  // answers the range whatever If-Range says, as some servers do
  std::optional<std::uint64_t> drop_after{};     // close the connection after at most this many
                                                 // body bytes of each answer
  std::optional<std::uint64_t> declared_length{};  // Content-Length sent instead of the true one;
                                                 // the connection is closed after the answer
  bool chunked = false;  // Transfer-Encoding: chunked; with drop_after the last chunk never comes
  std::size_t trickle_bytes = 0;                 // > 0: body in pieces of this size...
  std::chrono::milliseconds trickle_interval{0};  // ...with this pause between them
  std::chrono::milliseconds first_head_delay{0};  // the path's first answer waits this long
  // The first answer that comes to this offset stops before it until release_hold(), or until
  // the server goes.
  std::optional<std::uint64_t> hold_at{};
  HeaderList headers{};                          // extra answer headers
};

// A fixed answer. Content-Length is added unless `headers` has it or Transfer-Encoding.
struct Reply {
  int status = 200;
  HeaderList headers{};
  std::string body{};
  int times = -1;  // answer the next `times` requests of the path, then fall through; -1 = always
  bool ranged_only = false;  // only for requests with a Range header; others pass it by
};

// Answers are looked up by target (then by its path without the query): the oldest Reply still
// due, else the raw handler, else the Resource, else 404. Connections are kept alive and requests
// may be pipelined. Every method may be called from any thread while the server runs.
class FixtureServer {
 public:
  struct Options {
    bool tls = false;  // self-signed certificate for 127.0.0.1 and localhost; see ca_file()
  };
  using RawHandler = std::function<std::string(const RecordedRequest&)>;

  // Listens on 127.0.0.1 on a kernel-chosen port and serves on its own thread until destroyed.
  // Throws std::runtime_error / std::system_error when it can't listen or make the certificate.
  FixtureServer();
  explicit FixtureServer(Options options);
  ~FixtureServer();  // stops the thread, closes every connection, removes the certificate
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  // "http://127.0.0.1:PORT/path" (https with tls); a missing leading '/' is added.
  [[nodiscard]] std::string url(std::string_view path) const;
  // PEM certificate for the client to trust; empty without tls.
  [[nodiscard]] std::filesystem::path ca_file() const;

  void serve(std::string path, Resource resource);  // replaces the path's Resource
  void reply(std::string path, Reply reply);        // queued behind the path's earlier replies
  void redirect(std::string path, int status, std::string location);
  // 403/429/503-style refusal, with Retry-After when given.
  void refuse(std::string path, int status, std::optional<std::string> retry_after = std::nullopt,
              int times = -1);
  // The same for requests with a Range header only: the first, whole-file request still gets through.
  void refuse_ranged(std::string path, int status, int times);
  // The returned bytes are written as they are, then the connection is closed. Runs on the
  // server thread.
  void raw(std::string path, RawHandler handler);

  [[nodiscard]] std::size_t connections() const;  // accepted so far
  [[nodiscard]] std::vector<RecordedRequest> requests() const;  // copies, in arrival order
  // Body bytes handed to the socket so far, all answers (raw answers not counted). Counted when
  // each write completes, so it may trail what a client already holds: poll for a final value.
  // A client that stops reading holds it back once the socket buffers are full.
  [[nodiscard]] std::uint64_t body_bytes_sent() const;
  void reset_counters();  // connections, requests and body bytes back to zero

  // An answer held at its Resource's hold_at: since when (none before one came there), whether it
  // still waits, and letting it go on.
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> held_since() const;
  [[nodiscard]] bool holding() const;
  void release_hold();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fixture
