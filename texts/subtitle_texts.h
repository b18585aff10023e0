#pragma once
// What went wrong with the subtitles of a video download, told in the current UI language.

#include <optional>
#include <string>
#include <vector>

namespace video {

// One subtitle language that failed or came in an unexpected way.
struct SubtitleOutcome {
  std::string language;
  std::optional<std::string> reason;  // nullopt: the site refused (too many requests)
  bool second_try = false;            // came as separate files beside the video
};

[[nodiscard]] std::string subtitle_problem_text(const SubtitleOutcome& outcome, const std::string& site);
// One text per outcome, in order.
[[nodiscard]] std::vector<std::string> subtitle_problem_texts(const std::vector<SubtitleOutcome>& outcomes,
                                                              const std::string& site);

}  // namespace video
