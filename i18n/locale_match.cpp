/*
 * Produces the list of catalogue tags to try for a locale name, from the most specific to the most
 * general. locale_candidates normalises the name into lower-case subtags, puts a script from the
 * modifier or the region right after the language, and hands the subtags to candidates_of. That
 * function shortens the tag step by step, removes tags that would lead to the wrong script, and
 * adds the Chinese and Portuguese extras. Script tests look at the second subtag, so that position
 * has to be kept.
 */
#include "i18n/locale_match.h"

#include <algorithm>

#include "i18n/language_tags.h"

namespace intl {
namespace {

// Accepts lower case only, so callers must pass text that has already been lowered.
bool is_letters(std::string_view s, std::size_t n) {
  return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
bool is_digits(std::string_view s, std::size_t n) {
  return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool is_script(std::string_view s) { return is_letters(s, 4); }
bool is_region(std::string_view s) { return is_letters(s, 2) || is_digits(s, 3); }

std::string join(const std::vector<std::string>& subtags, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += '-';
    out += subtags[i];
  }
  return out;
}

// The script a bare language tag is taken to mean. An empty result switches off the script filter
// in candidates_of.
std::string_view usual_script(std::string_view language) {
  for (std::string_view l : {"be", "kk", "ky", "mn", "sr", "tg"}) {
    if (language == l) return "cyrl";
  }
  if (language == "zh") return "hans";
  for (std::string_view l : {"az", "bs", "ha", "ku", "ms", "uz"}) {
    if (language == l) return "latn";
  }
  for (std::string_view l : {"ks", "sd", "ug"}) {
    if (language == l) return "arab";
  }
  if (language == "pa") return "guru";
  return {};
}

// Steps after the region-implied script: prefixes, usual-script filter, Chinese and Portuguese.
std::vector<std::string> candidates_of(const std::vector<std::string>& subtags) {
  // Needs at least one subtag. "zh-hant-tw" gives "zh-hant-tw", "zh-hant" and "zh".
  std::vector<std::string> out;
  for (std::size_t n = subtags.size(); n >= 1; --n) out.push_back(join(subtags, n));
  const std::string& language = subtags.front();
  const std::string_view usual = language.size() == 2 ? usual_script(language) : std::string_view{};
  // Drops candidates that lost an unusual script: "sr-latn-rs" keeps "sr-latn-rs" and "sr-latn"
  // but not "sr", which would mean Cyrillic. The full tag contains its own script, so out never
  // becomes empty.
  if (!usual.empty() && subtags.size() > 1 && is_script(subtags[1]) && subtags[1] != usual) {
    const std::string& script = subtags[1];
    std::erase_if(out, [&](const std::string& candidate) {
      std::vector<std::string_view> parts;
      std::size_t start = 0;
      while (start <= candidate.size()) {
        const std::size_t end = std::min(candidate.find('-', start), candidate.size());
        parts.push_back(std::string_view(candidate).substr(start, end - start));
        start = end + 1;
      }
      // Compared as a whole subtag, hence the split above.
      return std::find(parts.begin(), parts.end(), script) == parts.end();
    });
  }
  if (language == "zh" && std::none_of(subtags.begin(), subtags.end(),
                                       [](const std::string& s) { return s == "hans" || s == "hant"; })) {
    bool traditional = false;
    for (std::size_t i = 1; i < subtags.size(); ++i) {
      if (is_letters(subtags[i], 2) && default_script_for_region("zh", subtags[i]) == "hant") traditional = true;
    }
    // The script tag goes just before the last candidate, so "zh-tw" gives "zh-tw", "zh-hant",
    // "zh". The position is valid because out is not empty.
    out.insert(out.end() - 1, traditional ? "zh-hant" : "zh-hans");
  }
  // Brazilian Portuguese is the last resort for other Portuguese names: "pt-pt" gives "pt-pt",
  // "pt", "pt-br".
  if (language == "pt" && std::find(out.begin(), out.end(), "pt-br") == out.end()) out.push_back("pt-br");
  return out;
}

}  // namespace

std::vector<std::string> locale_candidates(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string base = lower.substr(0, lower.find_first_of("@."));
  std::replace(base.begin(), base.end(), '_', '-');
  std::vector<std::string> subtags;
  std::size_t start = 0;
  // The <= makes an empty base yield one empty subtag, so front() and begin() + 1 below are valid
  // for an empty name too.
  while (start <= base.size()) {
    const std::size_t end = std::min(base.find('-', start), base.size());
    subtags.push_back(base.substr(start, end - start));
    start = end + 1;
  }
  if (const std::size_t at = lower.find('@'); at != std::string::npos) {
    const std::string modifier = lower.substr(at + 1);
    if (modifier == "cyrillic") subtags.insert(subtags.begin() + 1, "cyrl");
    if (modifier == "latin") subtags.insert(subtags.begin() + 1, "latn");
  }
  const std::string& language = subtags.front();
  // Chinese is left out because candidates_of derives its script from the region itself.
  if (language != "zh" && subtags.size() > 1 && !is_script(subtags[1]) && is_region(subtags[1])) {
    if (auto script = default_script_for_region(language, subtags[1])) {
      std::vector<std::string> with_script = subtags;
      with_script.insert(with_script.begin() + 1, std::string(*script));
      // The name as given stays first, ahead of the forms with the implied script: "pa-pk" gives
      // "pa-pk", "pa-arab-pk", "pa-arab".
      std::vector<std::string> out{join(subtags, subtags.size())};
      auto rest = candidates_of(with_script);
      out.insert(out.end(), rest.begin(), rest.end());
      return out;
    }
  }
  return candidates_of(subtags);
}

}  // namespace intl
