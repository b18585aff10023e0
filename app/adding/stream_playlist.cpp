/*
 * Judges an open answer in two steps, the cheaper first: its content type, then, only if the asked
 * or the answering address ends in ".m3u8", the start of its body. Callers must look at `kept`
 * again afterwards: an open answer stays usable only when the result is false and no body was
 * read.
 */
#include "app/adding/stream_playlist.h"

#include <string>

#include "core/ascii.h"
#include "engine/http/send_request.h"

namespace app {
namespace {

constexpr std::string_view kPlaylistTag = "#EXTM3U";
// Read from the body to find the tag: a byte-order mark and a few blank lines at most.
constexpr std::size_t kPlaylistSniffBytes = 512;

}  // namespace

bool is_stream_playlist_type(std::string_view content_type) {
  // Without a ";" `find` gives npos and the whole value is kept; "Audio/MpegURL; charset=utf-8"
  // becomes "audio/mpegurl".
  const std::string type = ascii::lower(ascii::trim(content_type.substr(0, content_type.find(';'))));
  return type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" || type == "audio/mpegurl" ||
         type == "audio/x-mpegurl";
}

bool starts_as_stream_playlist(std::string_view first_bytes) {
  if (first_bytes.starts_with("\xEF\xBB\xBF")) first_bytes.remove_prefix(3);
  const auto start = first_bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  return first_bytes.substr(start).starts_with(kPlaylistTag);
}

bool has_playlist_extension(const url::Url& address) {
  return ascii::lower(address.path()).ends_with(".m3u8");
}

asio::awaitable<bool> answer_is_stream_playlist(std::optional<download::KeptAnswer>& kept, const url::Url& asked) {
  if (!kept) co_return false;
  download::Answer& answer = kept->answer.answer;
  if (const auto type = answer.header("content-type"); type && is_stream_playlist_type(*type)) {
    kept.reset();
    co_return true;
  }
  if (!has_playlist_extension(asked) && !has_playlist_extension(answer.address())) co_return false;
  std::string first;
  while (first.size() < kPlaylistSniffBytes) {
    auto chunk = co_await download::next_chunk_or_cancel(answer, rt::CancelToken{});
    // A failed read or the body's end stops the loop; what came so far is judged.
    if (!chunk || !*chunk) break;
    first += **chunk;
    if (first.find_first_not_of(" \t\r\n\xEF\xBB\xBF") != std::string::npos && first.size() >= 16) break;
  }
  // `answer` refers into `kept` and dangles from here on, whatever the verdict.
  kept.reset();
  co_return starts_as_stream_playlist(first);
}

}  // namespace app
