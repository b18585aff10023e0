#pragma once
// The program's UI languages and their translations, keyed by the English source text. Index 0
// is English (the source, no catalogue), index 1 the pseudo-language that brackets every text,
// then the shipped catalogues in the order given. A language's catalogue is parsed on its first
// lookup. Every operation may be called from any thread; an index outside the table counts as
// English and a missing translation gives the English text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "i18n/catalogue_reader.h"
#include "i18n/number_format.h"
#include "i18n/plural_rules.h"

namespace intl {

using LanguageIndex = std::size_t;
inline constexpr LanguageIndex kEnglish = 0;
inline constexpr LanguageIndex kPseudo = 1;

struct TranslationKey {
  std::string_view context;  // "" is the general context
  std::string_view source;
};

// Hash maps keyed by text that are searched with views, so a lookup allocates nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// What one language's catalogue texts gave: the rows by context, then by source text, and the
// messages of the lines left out ("de/app: line 12: ...").
struct LanguageRows {
  std::vector<std::string> messages;
  TextMap<TextMap<std::optional<std::string>>> rows;
};

struct CatalogueSource {
  std::string tag;
  std::string_view common;  // must outlive the catalogue
  std::string_view app;
  // When set, the app text instead, asked for once when the language's rows or name are first
  // needed (a built-in translation unpacked only if it is shown); its text must outlive the catalogue.
  std::function<std::string_view()> load_app{};
};

struct LocaleMatch {
  bool usable = false;
  LanguageIndex index = kEnglish;
  bool operator==(const LocaleMatch&) const = default;
};

class Catalogue {
 public:
  struct Built;
  // Never fails: a tag that is reserved or given twice is skipped, a language without CLDR plural
  // rules keeps English plurals; each such case adds a warning for the caller to print.
  [[nodiscard]] static Built build(std::vector<CatalogueSource> sources, const std::vector<std::string>& offered);

  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  [[nodiscard]] std::size_t size() const { return languages_.size(); }

  // The results borrow from the catalogue (which keeps every pseudo text it made) or the argument.
  [[nodiscard]] std::string_view translate(LanguageIndex language, std::string_view text) const;
  [[nodiscard]] std::string_view translate_in_context(LanguageIndex language, std::string_view context,
                                                      std::string_view text) const;
  // The form the language's plural rules pick for `n`, with `{n}` filled with the count in the
  // current number format.
  [[nodiscard]] std::string translate_plural(LanguageIndex language, std::uint64_t n, std::string_view singular,
                                             std::string_view plural) const;
  // `{n}` of the "unit" translation of `template_text` filled with `value` in the current number
  // format, with `fraction_digits` digits.
  [[nodiscard]] std::string translate_unit(LanguageIndex language, double value, std::uint32_t fraction_digits,
                                           std::string_view template_text) const;
  [[nodiscard]] std::optional<std::string_view> lookup(LanguageIndex language,
                                                       std::span<const TranslationKey> keys) const;

  // The first of the user's UI languages (system_locale.h) that a shipped language serves, else
  // English; worked out once.
  [[nodiscard]] LanguageIndex default_language() const;
  // ASCII case-insensitive. "pseudo" is found but never usable.
  [[nodiscard]] LocaleMatch find_language(std::string_view tag) const;
  // C and POSIX give English; otherwise the first usable candidate of locale_candidates().
  [[nodiscard]] LocaleMatch match_locale(std::string_view locale_name) const;
  [[nodiscard]] std::string_view language_code(LanguageIndex language) const;
  // "English" for 0; the catalogue's own name, else the tag.
  [[nodiscard]] std::string language_name(LanguageIndex language) const;
  [[nodiscard]] bool is_rtl(LanguageIndex language) const;
  // 0, then the offered languages in byte order of their tags.
  [[nodiscard]] std::vector<LanguageIndex> offered_languages() const;
  [[nodiscard]] std::size_t plural_form_count(LanguageIndex language) const;
  // The form count and the forms that stand for one whole number only, as the rows are checked.
  [[nodiscard]] PluralForms plural_forms(LanguageIndex language) const;
  [[nodiscard]] std::vector<PluralCategory> plural_categories(LanguageIndex language) const;
  [[nodiscard]] std::vector<LanguageIndex> fallback_chain(LanguageIndex language) const;
  // The rows of a language, read on first use (bad rows logged as warnings under
  // "zarodownload::i18n" and left out).
  [[nodiscard]] const LanguageRows& rows(LanguageIndex language) const;

  void set_number_format(NumberFormat format);
  // The format `make` builds, on first use: building one loads the locale's data from ICU (a
  // mebibyte and more of a process that may format no number for long, the service's).
  void set_number_format_maker(std::function<NumberFormat()> make);
  // The current format; made from the system's regional settings when none is set yet.
  [[nodiscard]] std::shared_ptr<const NumberFormat> number_format() const;

  // The pseudo-language form of a text: each line between U+27E6 and U+27E7.
  [[nodiscard]] static std::string pseudo_text(std::string_view text);

 private:
  struct Language;
  Catalogue();
  [[nodiscard]] std::string_view pseudo_cached(std::string_view text) const;

  std::vector<std::unique_ptr<Language>> languages_;
  mutable std::mutex pseudo_mutex_;
  mutable std::map<std::string, std::string, std::less<>> pseudo_cache_;
  mutable std::once_flag default_once_;
  mutable LanguageIndex default_language_ = kEnglish;
  mutable std::shared_mutex number_format_mutex_;
  mutable std::shared_ptr<const NumberFormat> number_format_;
  std::function<NumberFormat()> number_format_maker_;  // under number_format_mutex_
};

struct Catalogue::Built {
  std::unique_ptr<Catalogue> catalogue;
  std::vector<std::string> warnings;  // "xx: reserved or embedded twice; skipped", "xx: no plural rules; ..."
};

}  // namespace intl
