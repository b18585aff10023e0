/*
 * Words each subtitle problem as one translated sentence, chosen from three by the outcome's
 * fields. The list version calls the single one for each outcome, with the same site.
 */
#include "texts/subtitle_texts.h"

#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace video {

std::string subtitle_problem_text(const SubtitleOutcome& outcome, const std::string& site) {
  // Tested first, so a second try that worked is told as such even when a reason is also set.
  if (outcome.second_try) {
    return intl::fill_placeholders(
        i18n::tr("Subtitles in {language} came on a second try: they're beside the video, not in it."),
        {{"language", outcome.language}});
  }
  if (outcome.reason) {
    return intl::fill_placeholders(i18n::tr("Subtitles in {language} couldn't be downloaded: {reason}"),
                                   {{"language", outcome.language}, {"reason", *outcome.reason}});
  }
  // With no reason given, the refusal text is used; it's the only one that names the site.
  return intl::fill_placeholders(
      i18n::tr("Subtitles in {language} couldn't be downloaded: {site} refused (too many requests)."),
      {{"language", outcome.language}, {"site", site}});
}

std::vector<std::string> subtitle_problem_texts(const std::vector<SubtitleOutcome>& outcomes, const std::string& site) {
  std::vector<std::string> texts;
  texts.reserve(outcomes.size());
  for (const SubtitleOutcome& outcome : outcomes) texts.push_back(subtitle_problem_text(outcome, site));
  return texts;
}

}  // namespace video
