/*
 * Asks the release feed for the latest release and decides whether it is newer than this program.
 * start_check spawns a task that runs check_feed, which fetches the body under a time and size
 * limit and hands it to read_release for parsing and comparison. Each failure along the way
 * becomes a failed UpdateCheck with a text, and the result reaches the caller through the shared
 * slot.
 */
#include "app/updates/update_feed.h"

#include "errors/error_texts.h"
#include "app/network/network_slots.h"
#include "texts/ui_language.h"
#include "core/runtime.h"
#include "core/utf8.h"
#include "core/version.h"
#include "core/white_space.h"
#include "crash/code_host.h"
#include "engine/download_error.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"
#include "tools/update/fetch.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cstdlib>

namespace updates {
namespace {

using namespace std::chrono_literals;

constexpr auto kCheckLimit = 20s;
constexpr std::size_t kMaxFeedBytes = 4u << 20;

std::string feed_user_agent() { return "ZARODownload/" + std::string(build::kVersion); }

// The whole piece must be a number, or it counts as 0: "12" gives 12, "2b" gives 0, and so does a
// value too large for 64 bits. One leading plus is removed by hand because from_chars does not
// accept it.
std::uint64_t version_piece(std::string_view piece) {
  piece = white_space::trim(piece);
  if (piece.starts_with('+')) piece.remove_prefix(1);
  std::uint64_t value = 0;
  if (piece.empty()) return 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc{} || end != piece.data() + piece.size()) return 0;
  return value;
}

std::string string_member(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

UpdateCheck failed(std::string text) { return {UpdateCheck::Kind::failed, std::move(text), {}}; }

std::string fmt_status(int status, const std::string& address) {
  return "the server answered " + std::to_string(status) + " for " + address;
}

asio::awaitable<UpdateCheck> check_feed(rt::Runtime& runtime, std::string address) {
  auto client = tools_update::release_client(runtime, settings::net_options(), address, feed_user_agent());
  if (!client) {
    co_return failed(errors::update_error_text(client.error()));
  }
  auto parsed = url::Url::parse(address);
  if (!parsed) co_return failed(std::string(parsed.error().message()));
  // The whole request has a time limit: a timer task cancels it.
  const rt::CancelToken token;
  // Two tokens work in opposite directions: the timer cancels `token` to stop the request, and the
  // end of the request cancels `finished` to stop the timer.
  const rt::CancelToken finished;
  rt::spawn(runtime, [token, finished]() -> asio::awaitable<void> {
    if (co_await rt::sleep_for(kCheckLimit, finished)) token.cancel();
  });
  // The destructor runs on every way out of the coroutine, early co_returns included, so the timer
  // task does not sleep out its 20 seconds after the answer is in.
  struct Finish {
    rt::CancelToken token;
    ~Finish() { token.cancel(); }
  } finish{finished};
  download::ClientRequest request{
      .address = *parsed, .headers = {{"Accept", "application/vnd.github+json"}}, .body = nullptr, .method = {}};
  auto answer = co_await (*client)->send(std::move(request), token);
  if (!answer) {
    // Only the timer cancels this token, so a cancelled token here means the time ran out and not
    // some other network error.
    if (token.is_cancelled()) co_return failed("the update feed did not answer within 20 seconds");
    co_return failed(errors::user_error_text(answer.error()) + ", asking " + parsed->href());
  }
  const int status = answer->status();
  // Only a release the feed gave says whether this version is the latest: a feed that is not there
  // (404) says nothing of it.
  if (status >= 400 && status <= 599) co_return failed(fmt_status(status, parsed->href()));
  std::string body;
  for (;;) {
    auto chunk = co_await download::next_chunk_or_cancel(*answer, token);
    if (!chunk) co_return failed(errors::user_error_text(chunk.error()) + ", asking " + parsed->href());
    if (!*chunk) break;
    body += **chunk;
    // Checked after each chunk, so an endless answer is dropped soon after passing 4 194 304 bytes
    // instead of filling memory.
    if (body.size() > kMaxFeedBytes) co_return failed("the answer from " + parsed->href() + " is too large");
  }
  co_return read_release(body, build::kVersion);
}

}  // namespace

// Everything from the first dash on is cut, dots included: "2.1-beta.3" gives {2, 1}, not a
// release. The list is never empty, as "" gives {0}, and an empty piece counts as 0, so "1..2"
// gives {1, 0, 2}.
VersionKey parse_version(std::string_view text) {
  VersionKey key;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    text = text.substr(0, dash);
    key.is_release = false;
  }
  for (std::size_t at = 0;;) {
    const auto dot = text.find('.', at);
    key.numbers.push_back(version_piece(text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at)));
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return key;
}

// The shorter list is filled up with zeros, so 1.4 equals 1.4.0, and pieces compare as numbers, so
// 1.10 is newer than 1.9. On equal numbers 1.4.0 beats 1.4.0-rc1, while rc2 is not newer than rc1
// because the suffix is not kept.
bool is_newer(const VersionKey& release, const VersionKey& program) {
  const std::size_t length = std::max(release.numbers.size(), program.numbers.size());
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t r = i < release.numbers.size() ? release.numbers[i] : 0;
    const std::uint64_t p = i < program.numbers.size() ? program.numbers[i] : 0;
    if (r != p) return r > p;
  }
  return release.is_release && !program.is_release;
}

UpdateCheck read_release(std::string_view body, std::string_view current_version) {
  nlohmann::json reply;
  try {
    reply = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    return failed(e.what());
  }
  std::string tag = reply.is_object() ? string_member(reply, "tag_name") : std::string();
  // A view into `tag`, which must outlive it.
  std::string_view version = white_space::trim(tag);
  while (!version.empty() && (version.front() == 'v' || version.front() == 'V')) version.remove_prefix(1);
  if (version.empty()) return failed(std::string(i18n::tr("the release has no version")));
  // A tag without numbers, such as "nightly", parses as {0} and so ends as up to date, not as an
  // error.
  if (!is_newer(parse_version(version), parse_version(current_version))) return {UpdateCheck::Kind::up_to_date, {}, {}};
  ReleaseInfo info;
  info.version = std::string(version);
  info.date = std::string(utf8::prefix(string_member(reply, "published_at"), 10, std::string_view::npos));
  info.notes = string_member(reply, "body");
  info.page = string_member(reply, "html_url");
  // Missing or malformed assets do not fail the check: bad entries are skipped and the release is
  // still reported as available, perhaps with no files.
  if (const auto assets = reply.find("assets"); assets != reply.end() && assets->is_array()) {
    for (const auto& asset : *assets) {
      if (!asset.is_object()) continue;
      const auto name = asset.find("name");
      const auto url = asset.find("browser_download_url");
      if (name == asset.end() || url == asset.end() || !name->is_string() || !url->is_string()) continue;
      info.assets.push_back({name->get<std::string>(), url->get<std::string>()});
    }
  }
  return {UpdateCheck::Kind::available, {}, std::move(info)};
}

std::string feed_address() {
  // A value that is not valid UTF-8 is ignored and the project's address is used.
  if (const char* set = std::getenv("VORQ_UPDATE_FEED"); set != nullptr && utf8::valid(set)) return set;
  const crash::CodeHost host = crash::project_code_host();
  return host.api_base + "/repos/" + host.repository + "/releases/latest";
}

// The address is worked out on the caller's thread, before the task exists. The task shares
// ownership of the slot, so the caller may drop it at any time, and the answer is stored before
// `wake`, so the frame it causes finds it.
std::shared_ptr<CheckSlot> start_check(rt::Runtime& runtime, std::function<void()> wake) {
  auto slot = std::make_shared<CheckSlot>();
  rt::spawn(runtime, [&runtime, slot, wake = std::move(wake), address = feed_address()]() -> asio::awaitable<void> {
    UpdateCheck result = co_await check_feed(runtime, address);
    slot->set(std::move(result));
    if (wake) wake();
  });
  return slot;
}

}  // namespace updates
