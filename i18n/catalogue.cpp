/*
 * Holds the embedded translation catalogues and answers lookups in them, falling back to the
 * source text. build puts "en" and "pseudo" at indexes 0 and 1, adds the sources after them, and
 * then links regional languages to their parents. Catalogue text is parsed only when a lookup
 * first needs it, through rows; lookup and translate_plural then walk a language's chain. The
 * const methods fill their caches under once flags or mutexes, so several threads may call them
 * together.
 */
#include "i18n/catalogue.h"
#include "core/ascii.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <utility>

#include "core/log.h"
#include "i18n/catalogue_reader.h"
#include "i18n/language_tags.h"
#include "i18n/locale_match.h"
#include "i18n/placeholders.h"
#include "i18n/system_locale.h"

namespace intl {
namespace {

// A unit's template with the spaces on either side of its number made no-break spaces.
std::string no_break_beside_number(std::string_view templ) {
  // Only a space that touches the placeholder is changed: in "{n} MB of disk" the one after {n}
  // becomes no-break and the other two stay.
  constexpr std::string_view kNoBreakSpace = "\u00A0";
  std::string out(templ);
  for (const auto& [from, to] : {std::pair<std::string_view, std::string>{"{n} ", std::string("{n}") + std::string(kNoBreakSpace)},
                                 std::pair<std::string_view, std::string>{" {n}", std::string(kNoBreakSpace) + "{n}"}}) {
    // The search resumes behind the text just inserted, so a replaced piece is not scanned again.
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) out.replace(at, from.size(), to);
  }
  return out;
}

// Whether the first letter of a strong direction outside the `{n}` placeholder is a left-to-right one.
bool first_strong_left_to_right(std::string_view templ) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(templ.data());
  const auto length = static_cast<std::int32_t>(templ.size());
  std::int32_t i = 0;
  while (i < length) {
    // The placeholder is stepped over because its letter n would itself count as a left-to-right
    // letter.
    if (templ.substr(static_cast<std::size_t>(i)).starts_with("{n}")) {
      i += 3;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT gives a negative value for malformed bytes but has already moved `i` on, so skipping
    // them cannot loop forever.
    if (c < 0) continue;
    const UCharDirection d = u_charDirection(c);
    if (d == U_LEFT_TO_RIGHT) return true;
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return false;
  }
  // A template without any strong letter, such as "{n} %", counts as not left-to-right.
  return false;
}

}  // namespace

// What is kept for one language. build fills the plain members; the mutable ones are filled later
// by const methods, each under its once flag. Those flags can be neither copied nor moved, so the
// catalogue holds each Language through a pointer. The entries for "en" and "pseudo" have only a
// tag: no chain and no plural rules.
struct Catalogue::Language {
  std::string tag;
  // The language's own index first, then its parent if it has one.
  std::vector<LanguageIndex> chain;
  std::optional<PluralRules> plural_rules;
  // Kept in the order of the enum. The position of a category here is also the position of its
  // form in a plural translation.
  std::vector<PluralCategory> categories;
  // Bit k belongs to categories[k].
  std::uint32_t single_number_forms = 0;  // the forms whose category takes one whole number only
  std::string_view common;
  std::function<std::string_view()> load_app;  // empty once `app` is read
  mutable std::once_flag app_once;
  mutable std::string_view app;
  bool offered = false;
  mutable std::once_flag rows_once;
  mutable LanguageRows rows;
  mutable std::once_flag name_once;
  mutable std::optional<std::string> own_name;

  // If a loader was given, its text replaces `app` on the first call; otherwise `app` already
  // holds the text passed to build. Code that needs the app text must come through here, since
  // `app` read directly may not be loaded yet.
  [[nodiscard]] std::string_view app_text() const {
    std::call_once(app_once, [this] {
      if (load_app) app = load_app();
    });
    return app;
  }

  [[nodiscard]] std::size_t plural_form_count() const { return plural_rules ? categories.size() : 1; }
  [[nodiscard]] PluralForms plural_forms() const {
    return plural_rules ? PluralForms(categories.size(), single_number_forms) : PluralForms(1);
  }
};

namespace {

// Tests for lower case only, which is enough because build lowers the tags first.
bool is_alpha2(std::string_view s) {
  return s.size() == 2 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
// The numeric form of a region, such as 419 in "es-419".
bool is_digit3(std::string_view s) {
  return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The CLDR locale whose rules a catalogue tag takes: its language subtag, except that Portuguese
// outside Brazil takes pt-PT.
std::optional<std::string> plural_locale_of(const std::string& tag) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale =
      icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  // A tag that ICU cannot parse, or one without a language, gets no plural rules instead of a
  // guess.
  if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0') return std::nullopt;
  const std::string language = locale.getLanguage();
  if (language.find('-') != std::string::npos) return std::nullopt;
  const auto locales = plural_rule_locales();
  if (std::find(locales.begin(), locales.end(), language) == locales.end()) return std::nullopt;
  // ICU returns the region in upper case although the tag arrives in lower case, so "pt-br"
  // compares equal to BR and gives "pt". A bare "pt" has an empty region and takes pt-PT.
  if (language == "pt" && std::string_view(locale.getCountry()) != "BR") return std::string("pt-PT");
  return language;
}

logging::Logger& log() {
  static logging::Logger logger = logging::get("zarodownload::i18n");
  return logger;
}

}  // namespace

// Defined here and not in the header because Language is complete only in this file, and
// destroying the pointers in languages_ needs the complete type.
Catalogue::Catalogue() = default;
Catalogue::~Catalogue() = default;

// A source that cannot be used in full does not fail the build; it adds a warning. A repeated or
// reserved tag is skipped, while a language without plural rules is still added.
Catalogue::Built Catalogue::build(std::vector<CatalogueSource> sources, const std::vector<std::string>& offered) {
  Built built{std::unique_ptr<Catalogue>(new Catalogue()), {}};
  Catalogue& c = *built.catalogue;
  // These two must go in first: their indexes are fixed, and the loops that start at 2 rely on it.
  for (std::string_view tag : {"en", "pseudo"}) {
    auto language = std::make_unique<Language>();
    language->tag = std::string(tag);
    c.languages_.push_back(std::move(language));
  }
  for (CatalogueSource& source : sources) {
    const std::string tag = ascii::lower(source.tag);
    // The tags are compared in lower case, so "DE" after "de" is a repeat, and the first one wins.
    if (std::any_of(c.languages_.begin(), c.languages_.end(), [&](const auto& l) { return l->tag == tag; })) {
      built.warnings.push_back(tag + ": reserved or embedded twice; skipped");
      continue;
    }
    auto language = std::make_unique<Language>();
    language->tag = tag;
    language->common = source.common;
    language->app = source.app;
    language->load_app = std::move(source.load_app);
    if (const auto locale = plural_locale_of(tag)) language->plural_rules = PluralRules::for_locale(*locale);
    if (language->plural_rules) {
      // Finds the categories in use by trying 0 to 1000. With rules like those of English, "one"
      // is seen once, for 1, and "other" 1000 times, which gives the categories {one, other} with
      // bit 0 set in single_number_forms. A category used only by fractions or by larger numbers
      // is not listed.
      std::vector<unsigned> seen(6, 0);  // how many of the numbers take each category
      for (std::uint64_t n = 0; n <= 1000; ++n) ++seen[static_cast<std::size_t>(language->plural_rules->category(n))];
      for (std::size_t k = 0; k < seen.size(); ++k) {
        if (!seen[k]) continue;
        // The bit is set before the category is appended, so the current size is the position it
        // is about to take.
        if (seen[k] == 1) language->single_number_forms |= 1u << language->categories.size();
        language->categories.push_back(static_cast<PluralCategory>(k));
      }
    } else {
      built.warnings.push_back(tag + ": no plural rules; plurals show in English");
    }
    language->offered = std::any_of(offered.begin(), offered.end(),
                                    [&](const std::string& o) { return ascii::lower(o) == tag; });
    c.languages_.push_back(std::move(language));
  }
  // A second pass, because a parent may come later in the sources than its regional variant.
  for (LanguageIndex i = 2; i < c.languages_.size(); ++i) {
    Language& language = *c.languages_[i];
    language.chain.push_back(i);
    const std::size_t dash = language.tag.rfind('-');
    if (dash == std::string::npos) continue;
    const std::string_view last = std::string_view(language.tag).substr(dash + 1);
    // Only a region is cut off: "pt-br" falls back to "pt", but "zh-hant" does not fall back to
    // "zh", as a different script is no substitute.
    if (!is_alpha2(last) && !is_digit3(last)) continue;
    const std::string_view parent = std::string_view(language.tag).substr(0, dash);
    for (LanguageIndex p = 2; p < c.languages_.size(); ++p) {
      if (p != i && c.languages_[p]->tag == parent) {
        language.chain.push_back(p);
        break;
      }
    }
  }
  return built;
}

// Parses both texts of a language on the first call; threads that arrive meanwhile wait for it. An
// unknown index gets a shared empty table, so callers need no check of their own.
const LanguageRows& Catalogue::rows(LanguageIndex index) const {
  static const LanguageRows kNone;
  if (index >= languages_.size()) return kNone;
  const Language& language = *languages_[index];
  std::call_once(language.rows_once, [&] {
    for (const auto& [domain, text] : {std::pair{"common", language.common}, std::pair{"app", language.app_text()}}) {
      ParsedCatalogue parsed = parse_catalogue(text, language.plural_forms());
      prefix_messages(parsed.messages, language.tag, domain, language.rows.messages);
      for (CatalogueRow& row : parsed.rows) {
        // "app" is read after "common", so where both have the same context and source, the app's
        // translation stands.
        language.rows.rows[row.context][row.source] = std::move(row.translation);
      }
    }
    // Still inside the call_once, so each message is logged once and not at every lookup.
    for (const std::string& message : language.rows.messages) {
      log().warn("translation catalog: {}; row skipped", message);
    }
  });
  return language.rows;
}

// Tries all the keys in one language before it moves on to the next, so a language's own general
// row beats a more exact one of its parent. The view returned points into the parsed table, which
// does not change after parsing, and it stays valid as long as the catalogue.
std::optional<std::string_view> Catalogue::lookup(LanguageIndex index, std::span<const TranslationKey> keys) const {
  if (index >= languages_.size()) return std::nullopt;
  for (LanguageIndex member : languages_[index]->chain) {
    if (member >= languages_.size()) continue;
    const auto& table = rows(member).rows;
    for (const TranslationKey& key : keys) {
      const auto context = table.find(key.context);
      if (context == table.end()) continue;
      const auto entry = context->second.find(key.source);
      if (entry == context->second.end()) continue;
      if (entry->second) return std::string_view(*entry->second);
      break;  // present without a translation: try the next language
    }
  }
  return std::nullopt;
}

// Each line gets its own pair of marks: "a\nb" comes out as two marked lines, so a line shown
// alone or cut short can still be recognised. Going byte by byte is fine, since in UTF-8 the byte
// of a newline is never part of another character.
std::string Catalogue::pseudo_text(std::string_view text) {
  constexpr std::string_view kOpen = "\xE2\x9F\xA6", kClose = "\xE2\x9F\xA7";
  std::string out(kOpen);
  for (char c : text) {
    if (c == '\n') {
      out += kClose;
      out += '\n';
      out += kOpen;
    } else {
      out += c;
    }
  }
  out += kClose;
  return out;
}

// The translate methods return views, so the marked text needs a home that outlasts the call.
// Entries must stay in place as the cache grows, because earlier callers may still hold views of
// them.
std::string_view Catalogue::pseudo_cached(std::string_view text) const {
  std::lock_guard lock(pseudo_mutex_);
  auto it = pseudo_cache_.find(text);
  if (it == pseudo_cache_.end()) it = pseudo_cache_.emplace(std::string(text), pseudo_text(text)).first;
  return it->second;
}

// Without a translation the caller's own `text` comes back, so the result must not be kept longer
// than that text.
std::string_view Catalogue::translate(LanguageIndex language, std::string_view text) const {
  if (language == kPseudo) return pseudo_cached(text);
  const TranslationKey keys[] = {{"", text}};
  return lookup(language, keys).value_or(text);
}

// The row with the context is tried first, then the one without.
std::string_view Catalogue::translate_in_context(LanguageIndex language, std::string_view context,
                                                 std::string_view text) const {
  if (language == kPseudo) return pseudo_cached(text);
  const TranslationKey keys[] = {{context, text}, {"", text}};
  return lookup(language, keys).value_or(text);
}

std::string Catalogue::translate_plural(LanguageIndex index, std::uint64_t n, std::string_view singular,
                                        std::string_view plural) const {
  // The shared pointer lives until the end of this statement, so the format stays valid even if
  // another thread replaces it meanwhile.
  const std::string number = format_fixed(*number_format(), DecimalValue::from_integer(n));
  // Plural rows are stored under both English forms joined by a bar, for example "{n} file|{n}
  // files".
  const std::string key = std::string(singular) + "|" + std::string(plural);
  std::optional<std::string> form;
  if (index < languages_.size()) {
    for (LanguageIndex member : languages_[index]->chain) {
      if (member >= languages_.size()) continue;
      const Language& language = *languages_[member];
      const auto& table = rows(member).rows;
      const auto context = table.find(std::string_view("@plural"));
      if (context == table.end() || !language.plural_rules) continue;
      const auto entry = context->second.find(key);
      if (entry == context->second.end()) continue;
      const PluralCategory category = language.plural_rules->category(n);
      const auto& cats = language.categories;
      // There is at least one category whenever there are rules, so this cannot wrap. The last
      // form is the fallback when the number's category was not among those found by build and
      // there is no "few" to use instead.
      std::size_t position = cats.size() - 1;
      if (const auto it = std::find(cats.begin(), cats.end(), category); it != cats.end()) {
        position = static_cast<std::size_t>(it - cats.begin());
      } else if (const auto few = std::find(cats.begin(), cats.end(), PluralCategory::few); few != cats.end()) {
        position = static_cast<std::size_t>(few - cats.begin());
      }
      if (!entry->second) {
        if (position == 0) break;
        continue;
      }
      std::vector<std::string_view> parts;
      std::string_view rest = *entry->second;
      // Cuts "a|b|c" into three forms. Empty pieces are kept, so that the positions still match
      // the categories.
      while (true) {
        const std::size_t bar = rest.find('|');
        parts.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
      }
      // A row with too few forms is passed over, and the next language in the chain is tried.
      if (position < parts.size()) {
        form = std::string(parts[position]);
        break;
      }
    }
  }
  // No form was found, so the English texts are used with the English rule: the singular for 1
  // only. The pseudo language always ends up here, as its chain is empty.
  if (!form) form = std::string(n == 1 ? singular : plural);
  const std::string isolated = isolate_ltr(number);
  std::string filled = fill_placeholders(*form, {{"n", isolated}});
  // The marks go on after the number is filled in, so they enclose the finished text.
  if (index == kPseudo) return pseudo_text(filled);
  return filled;
}

std::string Catalogue::translate_unit(LanguageIndex language, double value, std::uint32_t fraction_digits,
                                      std::string_view template_text) const {
  const std::string number = format_float(*number_format(), value, fraction_digits);
  std::string translated;
  if (language == kPseudo) {
    translated = pseudo_text(template_text);
  } else {
    // Only the "unit" context is searched. A general row with the same source text is not used for
    // a unit.
    const TranslationKey keys[] = {{"unit", template_text}};
    translated = std::string(lookup(language, keys).value_or(template_text));
  }
  if (!is_rtl(language)) return fill_placeholders(translated, {{"n", isolate_ltr(number)}});
  // In a right-to-left line the number and its unit read as one measure: never broken apart, and a
  // unit in Latin letters ("MB") kept after its number in one left-to-right run, not before it.
  const std::string joined = no_break_beside_number(translated);
  // "{n} MB" first meets the letter M, so number and unit are isolated together. With a unit in
  // Arabic letters only the number is isolated, and the unit follows the direction of the line.
  if (first_strong_left_to_right(joined)) {
    std::string run = joined;
    // The bare number goes in here, since the isolate around the whole run already covers it.
    if (const auto at = run.find("{n}"); at != std::string::npos) run.replace(at, 3, number);
    return isolate_ltr(run);
  }
  return fill_placeholders(joined, {{"n", isolate_ltr(number)}});
}

// Takes the first of the user's preferred languages that can be used and keeps the answer, so a
// later change of the environment has no effect. If none fits, the member keeps its initial value.
LanguageIndex Catalogue::default_language() const {
  std::call_once(default_once_, [&] {
    for (const std::string& name : preferred_ui_languages(process_env())) {
      if (const LocaleMatch m = match_locale(name); m.usable) {
        default_language_ = m.index;
        // Leaves only the lambda; the outer return still hands back the result.
        return;
      }
    }
  });
  return default_language_;
}

LocaleMatch Catalogue::find_language(std::string_view tag) const {
  const std::string wanted = ascii::lower(tag);
  for (LanguageIndex i = 0; i < languages_.size(); ++i) {
    // A known tag gives its index even when it is not usable. English is always usable, "pseudo"
    // is not, and the others are only if they were offered.
    if (languages_[i]->tag == wanted) return {i == kEnglish || (i >= 2 && languages_[i]->offered), i};
  }
  return {};
}

LocaleMatch Catalogue::match_locale(std::string_view locale_name) const {
  const auto candidates = locale_candidates(locale_name);
  // The C and POSIX locales name no language, so they are settled as English before any search.
  if (!candidates.empty() && (candidates.front() == "c" || candidates.front() == "posix")) return {true, kEnglish};
  for (const std::string& candidate : candidates) {
    if (candidate == "pseudo") continue;
    // A candidate that is known but not offered is passed over, so a later and more general one
    // can still win.
    if (const LocaleMatch m = find_language(candidate); m.usable) return m;
  }
  return {};
}

std::string_view Catalogue::language_code(LanguageIndex language) const {
  return language < languages_.size() ? std::string_view(languages_[language]->tag) : "en";
}

// The name comes straight from the catalogue texts, without a call to rows, so listing the
// languages does not parse every table. A language that does not state its name is shown by its
// tag.
std::string Catalogue::language_name(LanguageIndex index) const {
  if (index >= languages_.size()) return "en";
  if (index == kEnglish) return "English";
  const Language& language = *languages_[index];
  std::call_once(language.name_once,
                 [&] { language.own_name = read_own_name(language.app_text(), language.common, language.plural_forms()); });
  return language.own_name.value_or(language.tag);
}

bool Catalogue::is_rtl(LanguageIndex language) const {
  // An index out of range is treated as "en" by language_code. The call to front() needs at least
  // one script for every tag.
  const auto scripts = writing_scripts_of_tag(language_code(language));
  return is_right_to_left(scripts.front());
}

std::vector<LanguageIndex> Catalogue::offered_languages() const {
  std::vector<LanguageIndex> offered;
  for (LanguageIndex i = 2; i < languages_.size(); ++i) {
    if (languages_[i]->offered) offered.push_back(i);
  }
  std::sort(offered.begin(), offered.end(),
            [&](LanguageIndex a, LanguageIndex b) { return languages_[a]->tag < languages_[b]->tag; });
  // English is inserted after the sort so that it stays first. The loop starts at 2, which leaves
  // out "pseudo".
  offered.insert(offered.begin(), kEnglish);
  return offered;
}

PluralForms Catalogue::plural_forms(LanguageIndex language) const {
  return language < languages_.size() ? languages_[language]->plural_forms() : PluralForms(1);
}

std::size_t Catalogue::plural_form_count(LanguageIndex language) const {
  return language < languages_.size() ? languages_[language]->plural_form_count() : 1;
}

// Empty for English and "pseudo" as well as for an unknown index, since build sets no categories
// for the first two.
std::vector<PluralCategory> Catalogue::plural_categories(LanguageIndex language) const {
  return language < languages_.size() ? languages_[language]->categories : std::vector<PluralCategory>{};
}

std::vector<LanguageIndex> Catalogue::fallback_chain(LanguageIndex language) const {
  return language < languages_.size() ? languages_[language]->chain : std::vector<LanguageIndex>{};
}

// The new format is built before the lock is taken, which keeps the lock short. Readers that still
// hold the old one keep it alive through their shared pointer.
void Catalogue::set_number_format(NumberFormat format) {
  auto shared = std::make_shared<const NumberFormat>(std::move(format));
  std::unique_lock lock(number_format_mutex_);
  number_format_ = std::move(shared);
  number_format_maker_ = nullptr;
}

// The maker is only stored here. Dropping the current format makes the next number_format call run
// it.
void Catalogue::set_number_format_maker(std::function<NumberFormat()> make) {
  std::unique_lock lock(number_format_mutex_);
  number_format_.reset();
  number_format_maker_ = std::move(make);
}

// The usual case needs only the shared lock, once a format exists.
std::shared_ptr<const NumberFormat> Catalogue::number_format() const {
  {
    std::shared_lock lock(number_format_mutex_);
    if (number_format_) return number_format_;
  }
  std::unique_lock lock(number_format_mutex_);
  // Tested again because another thread may have made the format between the two locks. The maker
  // runs while the lock is held, so it must not call back into this catalogue's number format
  // methods, or it would deadlock.
  if (!number_format_) {
    number_format_ = std::make_shared<const NumberFormat>(
        number_format_maker_ ? number_format_maker_() : number_format_for_locale(system_locale_info()));
  }
  return number_format_;
}

}  // namespace intl
