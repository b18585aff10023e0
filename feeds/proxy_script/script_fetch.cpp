/*
 * Reads a proxy script from the web or from a local file and remembers, for each address, why its
 * latest fetch failed. fetch_script picks the way: http and https addresses go to read_remote, the
 * rest through local_path to read_local_file. Both ways give the text or an error string, and
 * fetch_script alone turns that into a log line and a change to the failure map. last_failure
 * reads the map under the same mutex. The address is the map key exactly as given, so it has to be
 * trimmed with script_address before either call.
 */
#include "feeds/proxy_script/script_fetch.h"

#include <fcntl.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "core/ascii.h"
#include "core/bounded_file.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/url.h"
#include "core/utf8.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"
#include "engine/net/own_client.h"

namespace pacfetch {
namespace {

// mu guards by_address, and both are reached through failures(). std::less<> lets last_failure
// look up a string_view without building a string first.
struct Failures {
  std::mutex mu;
  std::map<std::string, std::string, std::less<>> by_address;
};

Failures& failures() {
  static Failures instance;
  return instance;
}

}  // namespace

// White space at both ends by the Unicode rules (no-break spaces included).
std::string script_address(std::string_view text) {
  const auto wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  // Offsets count UTF-16 units, and moveIndex32 steps over a whole code point, so a surrogate pair
  // is not split. For "  /a.pac " begin moves from 0 to 2 and end from 9 to 8. Text of blanks only
  // ends with begin equal to end and gives an empty string.
  std::int32_t begin = 0, end = wide.length();
  while (begin < end && u_isUWhiteSpace(wide.char32At(begin))) begin = wide.moveIndex32(begin, 1);
  while (end > begin && u_isUWhiteSpace(wide.char32At(wide.moveIndex32(end, -1)))) end = wide.moveIndex32(end, -1);
  std::string out;
  wide.tempSubStringBetween(begin, end).toUTF8String(out);
  return out;
}

namespace {

// The address as it may appear in a log: no user name, password or query.
std::string loggable(const std::string& address) {
  auto parsed = url::Url::parse(address);
  if (!parsed) return address.find('?') == std::string::npos ? address : address.substr(0, address.find('?'));
  std::string shown = std::string(parsed->scheme()) + "://" + std::string(parsed->host());
  if (parsed->port()) shown += ":" + std::to_string(*parsed->port());
  return shown + std::string(parsed->path());
}

std::expected<std::string, std::string> read_local(const std::string& path) {
  return files::read_bounded_file(path, kMaxScriptBytes, "a proxy script");
}

asio::awaitable<void> cancel_after(std::chrono::milliseconds limit, rt::CancelToken token, rt::CancelToken ended) {
  // Named first: g++ 12 destroys a token copied inside a co_await expression twice.
  auto wait = rt::sleep_for(limit, std::move(ended));
  // A true result means the whole time passed. When ended is cancelled first, the token is left
  // alone.
  if (co_await std::move(wait)) token.cancel();
}

// Cancels a token once a time has passed, unless it is dropped first.
class EndsTimer {
 public:
  EndsTimer(rt::Runtime& runtime, std::chrono::milliseconds limit, rt::CancelToken token) {
    // The wait runs detached and holds its own tokens, so it does not refer to this object and may
    // finish after it is gone.
    asio::co_spawn(runtime.make_strand(), cancel_after(limit, std::move(token), ended_), asio::detached);
  }
  // Ends the wait early; otherwise each finished fetch would leave a sleeping task behind until
  // its limit.
  ~EndsTimer() { ended_.cancel(); }
  EndsTimer(const EndsTimer&) = delete;
  EndsTimer& operator=(const EndsTimer&) = delete;

 private:
  rt::CancelToken ended_;
};

std::string timed_out_text(std::chrono::milliseconds limit) {
  // Rounded up, so 1500 ms reads as "2 s" and a limit below one second never reads as "0 s".
  return "no whole script within " + std::to_string(std::chrono::ceil<std::chrono::seconds>(limit).count()) + " s";
}

// The reference parameters point into the frame of fetch_script, which awaits this call and so
// outlives it.
asio::awaitable<std::expected<std::string, std::string>> read_remote(rt::Runtime& runtime, const url::Url& address,
                                                                    const download::DownloadOptions& options,
                                                                    std::chrono::milliseconds limit) {
  auto settings = net::build_client(options.dns, options.adapter, address.href());
  if (!settings) co_return std::unexpected(net::display_adapter_error(settings.error()));
  // Only dns, adapter, user_agent and hosts are taken from options. Both time-outs are set to the
  // whole limit, so the ones in options play no part for scripts.
  settings->user_agent = options.user_agent;
  settings->hosts = options.hosts;
  settings->connect_timeout = limit;
  settings->read_timeout = limit;
  auto client = download::build_standalone_client(runtime, *settings, address);
  if (!client) co_return std::unexpected(download::display_error(client.error()));
  // The limit is for the whole fetch: a server that sends a byte now and then does not hold it.
  rt::CancelToken token;
  const EndsTimer timer(runtime, limit, token);
  download::ClientRequest request = download::build_request(**client, address, nullptr, {}, settings->user_agent);
  auto answer = co_await download::send_or_cancel(*client, std::move(request), token);
  // The token is local and the timer is what cancels it, so a cancelled token means the time ran
  // out. This is tested before the general error, which would otherwise hide the limit from the
  // user.
  if (!answer && token.is_cancelled()) co_return std::unexpected(timed_out_text(limit));
  if (!answer) co_return std::unexpected(download::display_error(answer.error()));
  if (answer->status() < 200 || answer->status() > 299) {
    co_return std::unexpected(
        download::display_error(download::DownloadError::Status{static_cast<std::uint16_t>(answer->status())}));
  }
  std::string text, piece;
  for (;;) {
    auto more = co_await download::next_chunk_or_cancel(*answer, piece, token);
    if (!more && token.is_cancelled()) co_return std::unexpected(timed_out_text(limit));
    if (!more) co_return std::unexpected(download::display_error(more.error()));
    if (!*more) break;
    // Tested before appending, so text never grows past the limit. Exactly 1,048,576 bytes pass;
    // one more is refused.
    if (text.size() + piece.size() > kMaxScriptBytes) co_return std::unexpected(std::string("larger than a proxy script can be"));
    text += piece;
  }
  co_return text;
}

asio::awaitable<std::expected<std::string, std::string>> read_local_file(rt::Runtime& runtime, std::string path) {
  // The lambda may refer to path because it lives in this coroutine's frame, which stays suspended
  // until the blocking read has delivered its result.
  auto text = co_await rt::run_blocking(runtime, [&path] { return read_local(path); });
  co_return text;
}

// The file an address names: a "file:" address of this computer by its percent-decoded path
// (libcurl's address reader), anything else as the path it is.
std::expected<std::string, std::string> local_path(const std::string& address) {
  // substr clamps, so an address shorter than five characters just fails the comparison and is
  // returned as a path.
  if (!ascii::iequals(std::string_view(address).substr(0, 5), "file:")) return address;
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  // libcurl refuses a file address that names another host, which is how only files of this
  // computer get through.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    return std::unexpected(address + ": not a file address of this computer");
  }
  char* path = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_PATH, &path, CURLU_URLDECODE) != CURLUE_OK || !path) {
    return std::unexpected(address + ": not a file address");
  }
  std::string out(path);
  curl_free(path);
  return out;
}

}  // namespace

asio::awaitable<std::expected<std::string, std::string>> fetch_script(rt::Runtime& runtime, std::string address,
                                                                      download::DownloadOptions options,
                                                                      std::chrono::milliseconds limit) {
  const auto parsed = url::Url::parse(address);
  const bool web = parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
  // GCC 12 mishandles locals declared in a branch that awaits, so the branches only assign.
  std::expected<std::string, std::string> text;
  const auto path = local_path(address);
  if (web) {
    text = co_await read_remote(runtime, *parsed, options, limit);
  } else if (path) {
    text = co_await read_local_file(runtime, *path);
  } else {
    text = std::unexpected(path.error());
  }
  // Taken after the last co_await, so the mutex is never held while the coroutine is suspended.
  std::lock_guard lock(failures().mu);
  if (!text) {
    failures().by_address.insert_or_assign(address, text.error());
    logging::get("zarodownload::pacfetch").warn("proxy script {} not fetched: {}", loggable(address), text.error());
    co_return text;
  }
  failures().by_address.erase(address);
  // The bytes may come from any server or file, so invalid UTF-8 is replaced here, once for both
  // ways.
  co_return utf8::lossy(*text);
}

std::optional<std::string> last_failure(std::string_view address) {
  std::lock_guard lock(failures().mu);
  const auto it = failures().by_address.find(address);
  return it == failures().by_address.end() ? std::nullopt : std::optional<std::string>(it->second);
}

}  // namespace pacfetch
