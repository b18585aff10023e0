#pragma once
// One answer's transfer as the client and the answer's reader share it: what curl has delivered,
// where the body goes, and the few calls the reader makes to the client's strand.

#include "engine/http/internal/http_transport.h"

#include "core/sync.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace http::detail {

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Keeps the pool open while the client or one of its answers is in use; the last one out shuts it.
struct Lease {
  explicit Lease(std::shared_ptr<ClientCore> c) : core(std::move(c)) {}
  ~Lease();
  std::shared_ptr<ClientCore> core;
};

struct Transfer {
  std::shared_ptr<Lease> lease;
  Slist header_list;
  std::shared_ptr<const std::string> body;
  char errbuf[CURL_ERROR_SIZE] = {};
  std::vector<Header> block;  // header block being read; strand only
  CURL* easy = nullptr;       // strand only once added

  std::mutex mu;
  bool headers_ready = false;
  int status = 0;
  std::vector<Header> headers;  // fixed once headers_ready
  ConnectionInfo info;          // fixed once headers_ready
  // Body bytes not yet taken. The reader swaps its own emptied buffer in when it takes them, so
  // two buffers go back and forth and none is allocated per piece.
  std::string pending;
  // Once the reader hands the body to a file: where its bytes are written and where the next goes,
  // the bytes written and not yet counted by the reader, the write that failed, and the writes
  // under way (stop_writing waits for them, so the file is let go when it returns).
  std::shared_ptr<const Response::BodyWrite> write;
  std::uint64_t write_offset = 0;
  std::uint64_t written = 0;
  std::error_code write_failed;
  int writing = 0;
  std::condition_variable writes_done;
  // Strand only: the bytes gathered for the next write (curl offers 16 KiB at a time, and a system
  // call per piece costs more than copying it while it is still warm) and where they go.
  std::string stage;
  std::uint64_t stage_offset = 0;
  // Unread bytes that pause the answer, and that wake the reader: the client's, or the small
  // answer's once the headers tell the body's length.
  std::size_t limit = 0;
  std::size_t hand_over = 0;
  // Written bytes not yet counted that pause the answer: the client's limit. They are in the file,
  // not held here, so a small answer's lower limit (for bytes held in `pending`) does not apply:
  // with it, a body written at once paused and resumed every 128 KiB.
  std::size_t written_limit = 0;
  bool small_reads = false;  // curl reads the socket in kSmallReceiveSize pieces
  bool announced = false;  // the reader was woken for what `pending` holds
  bool paused = false;
  bool unpause_posted = false;
  bool finished = false;
  std::optional<Error> error;
  rt::Notify notify;
  // Strand only: curl may answer a 401 with the login itself, deciding so after the header block's
  // end; that answer's headers wait for its body, which curl passes on only when it does not.
  bool may_answer_challenge = false;

  // The body bytes still to come, counting the n being offered, when the answer tells its length.
  [[nodiscard]] std::optional<std::size_t> expected_body(std::size_t n) const {
    curl_off_t length = -1;
    curl_off_t received = 0;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return {};
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    // Whether curl has counted the offered bytes yet or not, they are still to come here.
    const auto left = static_cast<std::uint64_t>(std::max<curl_off_t>(0, length - received));
    return static_cast<std::size_t>(std::min<std::uint64_t>(left + n, SIZE_MAX / 2));
  }

  // Body bytes the reader has not taken or counted yet.
  [[nodiscard]] std::size_t unread() const { return write ? static_cast<std::size_t>(written) : pending.size(); }
  // The unread bytes at which receiving pauses.
  [[nodiscard]] std::size_t pause_at() const { return write ? written_limit : limit; }

  ~Transfer();
};

[[nodiscard]] Error cancelled_error();
// The transfer stopped on its client's strand (its connection is not reused).
void stop_transfer(const std::shared_ptr<Transfer>& t);
// Under the transfer's lock: whether the caller is the one to post the unpause of a paused answer.
bool claim_unpause(Transfer& t);
// The paused answer resumed on its client's strand.
void post_unpause(const std::shared_ptr<Transfer>& t);
// The room `pending` is made with for n more body bytes when it has too little, with `expected`
// body bytes still to come when the answer tells its length: first for a hand-over and the read
// that crosses it, then twice as much up to the limit and that read, or what the answer still
// brings when that is less. Most long answers are soon written by the client itself (see
// write_body_to), so the bytes that come before are few; a download's first answer, when long,
// gets the limit's room at once.
[[nodiscard]] std::size_t body_room(const Transfer& t, std::size_t n, std::optional<std::size_t> expected);
// A body buffer the transfer is done with, for its client's next answers.
void give_back_buffer(Transfer& t, std::string buffer);

}  // namespace http::detail
