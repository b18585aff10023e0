/*
 * Asks yt-dlp what an address holds and turns its JSON into a video or a list. A look-up runs
 * yt-dlp, parse_kind decides between the two kinds, and the raw text of a single video goes into a
 * cache shared by the whole process. A later download takes that text back through
 * cached_probe_answer, under a key that different spellings of one address can share. The cache is
 * guarded by its own mutex and is swept only when something is stored.
 */
#include "tools/video/video_info.h"

#include "core/ascii.h"
#include "core/url.h"
#include "core/utf8.h"
#include "core/lower_case.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace video {
namespace {

using Clock = std::chrono::steady_clock;
// Ages are compared in whole seconds: at 599.9 s an answer counts as 599 and is still given out,
// at 600 s it is not.
constexpr std::int64_t kCacheSeconds = 599;

struct CacheEntry {
  Clock::time_point stored;
  std::string text;
};

// `mu` must be held for each access to `entries`, since look-ups and downloads may come from
// different threads.
struct ProbeCache {
  std::mutex mu;
  std::map<std::string, CacheEntry> entries;
};

ProbeCache& cache() {
  static ProbeCache c;
  return c;
}

std::int64_t age_seconds(Clock::time_point stored, Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::seconds>(now - stored).count();
}

// Expired entries of all addresses go first, so the map doesn't grow with every address ever
// looked up. `stored` may lie in the past, which is how remember_probe_answer makes an old entry;
// a second answer for the same key replaces the first.
void store_answer(std::string_view address, std::string text, Clock::time_point stored) {
  auto& c = cache();
  const auto now = Clock::now();
  std::lock_guard lock(c.mu);
  std::erase_if(c.entries, [&](const auto& e) { return age_seconds(e.second.stored, now) > kCacheSeconds; });
  c.entries[probe_cache_key(address)] = CacheEntry{stored, std::move(text)};
}

FormatInfo format_info(const RawFormat& raw) {
  FormatInfo f;
  f.format_id = raw.format_id;
  f.ext = raw.ext.value_or("");
  f.height = raw.height;
  f.fps = raw.fps;
  f.tbr = raw.tbr;
  f.size = raw.filesize ? raw.filesize : raw.filesize_approx;
  // Only the literal "none" says that a stream is absent; a codec that wasn't answered counts as
  // present.
  f.has_video = !raw.vcodec || *raw.vcodec != "none";
  f.has_audio = !raw.acodec || *raw.acodec != "none";
  return f;
}

}  // namespace

std::optional<VideoInfo> parse_video_info(std::string_view text) {
  auto raw = read_raw_video(text);
  if (!raw) return std::nullopt;
  VideoInfo info;
  info.title = raw->title.value_or("video");
  info.duration = raw->duration;
  for (const auto& f : raw->formats) info.formats.push_back(format_info(f));
  info.subtitles = track_languages(raw->subtitles);
  info.automatic_captions = track_languages(raw->automatic_captions);
  info.language = raw->language;
  info.thumbnail = raw->thumbnail;
  info.direct = raw->direct;
  return info;
}

// The text is read twice: once for its kind, then in full when it is not a playlist. An answer
// without a type is therefore taken as a single video.
std::optional<ProbeAnswer> parse_kind(std::string_view text) {
  auto kind = read_raw_kind(text);
  if (!kind) return std::nullopt;
  if (kind->type && *kind->type == "playlist") {
    std::string title(ascii::trim(kind->title.value_or("")));
    if (title.empty()) title = "playlist";
    return ProbeAnswer{ListAnswer{kind->playlist_count, std::move(title)}};
  }
  auto info = parse_video_info(text);
  if (!info) return std::nullopt;
  return ProbeAnswer{std::move(*info)};
}

std::vector<SubtitleTrack> track_languages(const std::optional<LanguageMap>& map) {
  std::vector<SubtitleTrack> out;
  if (!map) return out;
  for (const auto& [code, tracks] : *map) {
    if (code == "live_chat" || code == "danmaku" || tracks.empty()) continue;
    std::string name = code;
    for (const auto& t : tracks) {
      if (!t.name) continue;
      const auto trimmed = ascii::trim(*t.name);
      if (!trimmed.empty()) name = std::string(trimmed);
      // The first track that has a name settles it, even when that name is blank; the language
      // code then stays as the display name.
      break;
    }
    out.push_back({code, std::move(name)});
  }
  std::vector<std::pair<std::string, SubtitleTrack>> keyed;
  // The lower-cased key is made once per track instead of in each comparison. std::move(t) is only
  // a cast here, so t.name is still whole when the key is built.
  for (auto& t : out) keyed.emplace_back(utf8::to_lower(t.name), std::move(t));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& [key, t] : keyed) out.push_back(std::move(t));
  return out;
}

std::expected<ProbeAnswer, proc::ToolError> probe_address(const std::filesystem::path& ytdlp,
                                                          const std::string& address,
                                                          const proc::PageRequest& request) {
  std::vector<std::string> args = {"-J", "--no-playlist", "--flat-playlist", "--playlist-items", "1:1",
                                   "--no-warnings"};
  auto extras = proc::request_extras(request, address);
  if (!extras) return std::unexpected(extras.error());
  args.insert(args.end(), extras->args.begin(), extras->args.end());
  auto run = proc::run_ytdlp(ytdlp, args, address, kProbeLimit);
  // The cookie file has to last until the run has returned, and isn't kept any longer than that.
  extras->cookie_file.reset();
  if (!run) return std::unexpected(run.error());
  auto answer = parse_kind(run->output);
  if (!answer) return std::unexpected(proc::ToolError::failed("yt-dlp", "it gave no video information"));
  // Lists are not cached. The text can be moved away because the parsed answer holds strings of
  // its own.
  if (std::holds_alternative<VideoInfo>(*answer)) store_answer(address, std::move(run->output), Clock::now());
  return std::move(*answer);
}

std::expected<VideoInfo, proc::ToolError> probe_single_video(const std::filesystem::path& ytdlp,
                                                             const std::string& address,
                                                             const proc::PageRequest& request) {
  auto answer = probe_address(ytdlp, address, request);
  if (!answer) return std::unexpected(answer.error());
  if (auto* list = std::get_if<ListAnswer>(&*answer)) {
    return std::unexpected(proc::ToolError::failed("yt-dlp", "the address is a list of videos (" + list->title + ")"));
  }
  return std::get<VideoInfo>(std::move(*answer));
}

std::string probe_cache_key(std::string_view address) {
  if (auto parsed = url::Url::parse(address)) return parsed->href();
  return std::string(address);
}

std::optional<std::string> cached_probe_answer(std::string_view address) {
  auto& c = cache();
  const auto now = Clock::now();
  std::lock_guard lock(c.mu);
  const auto it = c.entries.find(probe_cache_key(address));
  // An expired entry is refused here but left in the map for the next store to remove. What is
  // returned is a copy, so it stays valid after the lock is gone.
  if (it == c.entries.end() || age_seconds(it->second.stored, now) > kCacheSeconds) return std::nullopt;
  return it->second.text;
}

void remember_probe_answer(std::string_view address, std::string answer, std::chrono::seconds age) {
  store_answer(address, std::move(answer), Clock::now() - age);
}

bool title_is_file_name(std::string_view title, std::string_view address) {
  const auto parsed = url::Url::parse(address);
  if (!parsed) return false;
  const std::string_view path = parsed->path();
  if (path.empty()) return false;
  const auto slash = path.rfind('/');
  // The segment is cut out before it is decoded, so an encoded slash can't split the name.
  // "/v/My%20Clip.mp4" gives "My Clip.mp4" and the stem "My Clip".
  const std::string last = utf8::lossy(url::percent_decode(slash == std::string_view::npos ? path : path.substr(slash + 1)));
  const auto dot = last.rfind('.');
  const std::string_view stem = dot == std::string::npos ? std::string_view(last) : std::string_view(last).substr(0, dot);
  // A path that ends in a slash, or a last segment such as ".mp4", leaves no stem and so never
  // matches, not even an empty title.
  if (stem.empty()) return false;
  return ascii::trim(title) == stem;
}

}  // namespace video
