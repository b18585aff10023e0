/*
 * Turns a video's format list into the rows a user picks from, and later reads a picked row back.
 * format_choices writes into each row's selector either a yt-dlp selector or a conversion code
 * such as "mp3:320"; mp3_quality and audio_conversion decode those codes, so the writing and
 * reading sides must change together. Row sizes are in bytes, some reported and some worked out
 * from rate and duration, and stay empty when neither is known. The functions keep no state
 * between calls.
 */
#include "tools/video/choices.h"

#include "core/ascii.h"
#include "core/lower_case.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

namespace video {
namespace {

constexpr std::uint64_t kMp3Rates[] = {320, 256, 192, 128};
constexpr double kMp3VbrRate = 245;
constexpr double kOpusRate = 160;
constexpr double kFlacRate = 900;
constexpr double kBytesPerKbitSecond = 125;
constexpr double kFpsShown = 31;

// NaN and values outside the 64-bit range are caught before the cast, which would be undefined for
// them. The bound rounds to 2^64 as a double, one more than the type holds, so equality has to
// saturate too.
std::uint64_t size_u64(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// Kilobits per second times 125 are bytes per second: 320 over 60 seconds gives 2,400,000 bytes.
// An unknown duration gives no size rather than 0.
std::optional<std::uint64_t> rate_size(double rate, const std::optional<double>& duration) {
  if (!duration) return std::nullopt;
  return size_u64(rate * *duration * kBytesPerKbitSecond);
}

std::uint64_t size_or_zero(const FormatInfo& f) { return f.size.value_or(0); }

std::string whole(double v) { return fmt::format("{:.0f}", std::round(v)); }

}  // namespace

bool is_audio_ext(std::string_view ext) {
  static constexpr std::string_view kAudio[] = {"m4a", "mp3", "aac", "wav", "oga", "mka", "opus", "flac", "weba"};
  const std::string lower = ascii::lower(ext);
  return std::find(std::begin(kAudio), std::end(kAudio), lower) != std::end(kAudio);
}

std::vector<FormatChoice> format_choices(const VideoInfo& info, bool has_ffmpeg) {
  std::vector<FormatChoice> rows;
  // Without ffmpeg a silent picture can't be joined with a sound stream, so only formats carrying
  // both count then.
  const auto usable = [&](const FormatInfo& f) { return f.has_video && f.height && (has_ffmpeg || f.has_audio); };

  std::vector<std::uint32_t> heights;
  for (const auto& f : info.formats) {
    if (usable(f)) heights.push_back(*f.height);
  }
  std::sort(heights.begin(), heights.end(), std::greater<>());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

  // The largest wins; among equals the later one.
  const FormatInfo* best_sound = nullptr;
  for (const auto& f : info.formats) {
    // A missing size counts as 0, so a format without one wins only while no earlier candidate has
    // a size above 0.
    if (f.has_audio && !f.has_video && (!best_sound || size_or_zero(f) >= size_or_zero(*best_sound))) best_sound = &f;
  }

  for (const auto height : heights) {
    const FormatInfo* chosen = nullptr;
    for (const auto& f : info.formats) {
      // Each height was taken from a usable format, so this search finds at least one and chosen
      // is not null below.
      if (usable(f) && *f.height == height && (!chosen || size_or_zero(f) >= size_or_zero(*chosen))) chosen = &f;
    }
    // A rate is shown only when it stands out: 30 adds nothing, 59.94 adds " 60fps".
    const std::string fps = chosen->fps && *chosen->fps > kFpsShown ? " " + whole(*chosen->fps) + "fps" : "";
    FormatChoice row;
    if (has_ffmpeg) {
      // For 1080 this reads "bv*[height=1080]+ba/b[height=1080]": the best picture of that height
      // merged with the best sound, or failing that a single file with both. yt-dlp makes its own
      // pick, so the size below, taken from chosen, is an estimate.
      row.selector = fmt::format("bv*[height={0}]+ba/b[height={0}]", height);
      row.ext = "mp4";
      if (chosen->size) {
        std::uint64_t size = *chosen->size;
        // A silent picture of 50,000,000 bytes with sound of 3,000,000 shows 53,000,000. If the
        // sound's size is unknown, the picture's stands alone.
        if (!chosen->has_audio && best_sound && best_sound->size) size += *best_sound->size;
        row.size = size;
      }
    } else {
      row.selector = fmt::format("b[height={}]", height);
      row.ext = chosen->ext;
      row.size = chosen->size;
    }
    row.label = fmt::format("{}p{} {}", height, fps, utf8::to_upper(row.ext));
    rows.push_back(std::move(row));
  }

  std::vector<const FormatInfo*> unknown;
  for (const auto& f : info.formats) {
    if (f.has_video && f.has_audio && !f.height && !is_audio_ext(f.ext)) unknown.push_back(&f);
  }
  // Highest bitrate first, a missing one as 0, equals in list order. strong_order ranks even NaN,
  // which keeps the comparison valid for the sort.
  std::stable_sort(unknown.begin(), unknown.end(), [](const FormatInfo* a, const FormatInfo* b) {
    return std::strong_order(a->tbr.value_or(0.0), b->tbr.value_or(0.0)) > 0;
  });
  std::set<std::string> labels;
  for (const auto* f : unknown) {
    std::string label = utf8::to_upper(f->ext);
    if (unknown.size() >= 2 && f->tbr) label += " " + whole(*f->tbr) + " kbps";
    // Rows with the same label would look alike to the user, so the first, with the highest
    // bitrate, stays: 800.4 and 799.8 both read "MP4 800 kbps".
    if (!labels.insert(label).second) continue;
    rows.push_back({f->size, label, f->format_id, f->ext});
  }

  if (best_sound) {
    rows.push_back({best_sound->size, "Audio only original " + utf8::to_upper(best_sound->ext), "ba",
                    best_sound->ext});
  }

  const bool any_sound = std::any_of(info.formats.begin(), info.formats.end(), [](const auto& f) { return f.has_audio; });
  if (has_ffmpeg && !info.formats.empty() && any_sound) {
    rows.push_back({rate_size(kMp3VbrRate, info.duration), "Audio only MP3 VBR", "mp3:0", "mp3"});
    for (const auto rate : kMp3Rates) {
      rows.push_back({rate_size(static_cast<double>(rate), info.duration), fmt::format("Audio only MP3 {} kbps", rate),
                      fmt::format("mp3:{}", rate), "mp3"});
    }
    std::optional<std::uint64_t> opus = rate_size(kOpusRate, info.duration);
    // 160 kbit/s over 300 seconds would give 6,000,000 bytes; a known size of opus or webm sound
    // replaces that figure.
    if (best_sound && (ascii::iequals(best_sound->ext, "opus") || ascii::iequals(best_sound->ext, "webm")) &&
        best_sound->size) {
      opus = best_sound->size;
    }
    rows.push_back({opus, "Audio only OPUS", "opus:", "opus"});
    rows.push_back({rate_size(kFlacRate, info.duration), "Audio only FLAC", "flac:", "flac"});
  }
  return rows;
}

std::vector<SubtitleRow> subtitle_languages(const VideoInfo& info, std::string_view ui_language) {
  const auto base = [](std::string_view code) {
    // Cuts a code at its first "-" or "_": "en-US" becomes "en" and "pt_BR" becomes "pt". Without
    // either, find_first_of gives npos and min keeps the whole code.
    return ascii::lower(code.substr(0, std::min(code.find_first_of("-_"), code.size())));
  };
  std::vector<SubtitleRow> rows;
  for (const auto& t : info.subtitles) rows.push_back({t.code, t.name, false});
  const std::optional<std::string> video_base = info.language ? std::optional(base(*info.language)) : std::nullopt;
  const std::string ui_base = base(ui_language);
  for (const auto& t : info.automatic_captions) {
    const std::string b = base(t.code);
    const bool keep = (t.code.size() >= 5 && t.code.ends_with("-orig")) || (video_base && b == *video_base) ||
                      b == ui_base || b == "en";
    if (!keep) continue;
    // Whole codes are compared here, not bases: an uploader's "en" hides the automatic "en" but
    // not "en-US".
    const bool duplicate = std::any_of(info.subtitles.begin(), info.subtitles.end(),
                                       [&](const SubtitleTrack& s) { return s.code == t.code; });
    if (!duplicate) rows.push_back({t.code, t.name, true});
  }
  return rows;
}

bool is_audio_choice(const FormatChoice& choice) {
  // The selector is tested first because the original sound may be a webm, an extension
  // is_audio_ext doesn't count as audio.
  if (choice.selector == "ba" || audio_conversion(choice.selector)) return true;
  return is_audio_ext(choice.ext);
}

bool can_hold_subtitles(const FormatChoice& choice) {
  for (std::string_view ext : {"mp4", "mkv", "mov", "m4v"}) {
    if (ascii::iequals(choice.ext, ext)) return true;
  }
  return false;
}

// True when the tallest picture comes only without sound: 1080 silent beside 720 with sound gives
// true, 1080 in both gives false. Formats of unknown height are ignored, and with no heights at
// all the answer is false.
bool best_needs_merge(const VideoInfo& info) {
  std::optional<std::uint32_t> any, with_sound;
  for (const auto& f : info.formats) {
    if (!f.has_video || !f.height) continue;
    any = std::max(any.value_or(0), *f.height);
    if (f.has_audio) with_sound = std::max(with_sound.value_or(0), *f.height);
  }
  return any && (!with_sound || *any > *with_sound);
}

// "mp3:0" gives "0" and "mp3:320" gives "320K". A rate outside kMp3Rates, or nothing after the
// colon, gives no quality, and audio_conversion then sees no conversion.
std::optional<std::string> mp3_quality(std::string_view selector) {
  if (selector.size() <= 3 || !selector.starts_with("mp3:")) return std::nullopt;
  const auto rest = selector.substr(4);
  if (rest == "0") return "0";
  for (const auto rate : kMp3Rates) {
    if (rest == std::to_string(rate)) return std::to_string(rate) + "K";
  }
  return std::nullopt;
}

std::optional<AudioConversion> audio_conversion(std::string_view selector) {
  if (auto quality = mp3_quality(selector)) return AudioConversion{"mp3", std::move(quality)};
  if (selector == "opus:") return AudioConversion{"opus", std::nullopt};
  if (selector == "flac:") return AudioConversion{"flac", std::nullopt};
  return std::nullopt;
}

std::string format_duration(double seconds) {
  // Rounding comes before the split so that it carries over: 59.6 becomes 60 and shows "1:00",
  // 3661.4 shows "1:01:01". NaN shows "0:00".
  const std::uint64_t total = size_u64(std::round(seconds));
  const std::uint64_t h = total / 3600, m = total / 60 % 60, sec = total % 60;
  if (h == 0) return fmt::format("{}:{:02}", total / 60, sec);
  return fmt::format("{}:{:02}:{:02}", h, m, sec);
}

}  // namespace video
