#pragma once
// yt-dlp's JSON answers as this program reads them: the first look at a page's answer (RawKind),
// the same answer read as one video (RawVideo with its RawFormat and RawSub), and one line of a
// flat playlist listing (RawEntry). Reading is all or nothing: unknown keys are skipped, while a
// known key of the wrong JSON type, a fractional, negative or out-of-range integer, or a missing
// format id fails the whole answer. Each record may also be written as an array holding its fields
// in order.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace video {

struct RawKind {
  std::optional<std::string> type;  // "_type"
  std::optional<std::string> title;
  std::optional<std::uint64_t> playlist_count;
};

struct RawFormat {
  std::string format_id;
  std::optional<std::string> ext;
  std::optional<std::uint32_t> height;
  std::optional<double> fps;
  std::optional<std::string> vcodec;
  std::optional<std::string> acodec;
  std::optional<std::uint64_t> filesize;
  std::optional<std::uint64_t> filesize_approx;
  std::optional<double> tbr;
};

struct RawSub {
  std::optional<std::string> name;
};

// Language code to its tracks, walked in byte order of the code.
using LanguageMap = std::map<std::string, std::vector<RawSub>>;

struct RawVideo {
  std::optional<std::string> title;
  std::optional<double> duration;
  std::vector<RawFormat> formats;
  std::optional<LanguageMap> subtitles;
  std::optional<LanguageMap> automatic_captions;
  std::optional<std::string> language;
  bool direct = false;
  std::optional<std::string> thumbnail;
};

struct RawEntry {
  std::optional<std::string> id;
  std::optional<std::string> type;  // "url" for an entry yt-dlp has not resolved, "video" for one it has
  std::optional<std::string> url;
  std::optional<std::string> webpage_url;
  std::optional<std::string> title;
  std::optional<double> duration;
  std::optional<std::uint64_t> playlist_index;
  std::optional<std::uint64_t> playlist_count;
  std::optional<std::string> playlist_title;
  std::optional<std::string> availability;
};

// The failure's text says what was wrong and where.
[[nodiscard]] std::expected<RawKind, std::string> read_raw_kind(std::string_view text);
[[nodiscard]] std::expected<RawVideo, std::string> read_raw_video(std::string_view text);
[[nodiscard]] std::expected<RawEntry, std::string> read_raw_entry(std::string_view text);

}  // namespace video
