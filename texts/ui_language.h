#pragma once
// The process's UI language: one current language for every window, tray and web text, the
// translation of UI texts through it, and the program's table of UI languages. Every function
// may be called from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "i18n/catalogue.h"

namespace i18n {

// The program's catalogue: the packed catalogues built into it, every shipped language offered.
// Built on first use; problems are printed to standard error as "translations: ..." lines.
[[nodiscard]] intl::Catalogue& catalogue();
// Makes `replacement` the program's catalogue when none was built yet (tests, tools); false
// (and `replacement` dropped) otherwise.
bool install_catalogue(std::unique_ptr<intl::Catalogue> replacement);
// Tests that read catalogues of their own: `replacement` is what catalogue() gives from now on,
// whatever it gave before (nullptr: the program's own again, built on its first use), and the
// current language is the one the process starts with, the catalogue's default. `replacement`
// must live as long as the process: views into it may still be held.
void use_test_catalogue(intl::Catalogue* replacement);

// The current language; on first use the catalogue's default language, which stays set.
[[nodiscard]] intl::LanguageIndex current_language();
// Makes `language` current and switches the number format: the system's regional settings when
// the language is the system's, else the language's own conventions.
void set_language(intl::LanguageIndex language);
// What the number format of a UI language is built from: the system's regional settings when
// their language is the UI language's (so the user's own separators apply), else the UI
// language's tag.
[[nodiscard]] intl::LocaleInfo number_locale_for(std::string_view language_tag, const intl::LocaleInfo& system);
// The language of `code` when the catalogue offers it, else the default language.
void set_language_by_code(const std::optional<std::string_view>& code);

// While it lives, current_language() on the thread that made it is English; other threads keep
// the process's language. For measuring what the English texts would take (the list fitting its
// columns), never for showing them. Scopes nest.
class EnglishOnThisThread {
 public:
  EnglishOnThisThread();
  ~EnglishOnThisThread();
  EnglishOnThisThread(const EnglishOnThisThread&) = delete;
  EnglishOnThisThread& operator=(const EnglishOnThisThread&) = delete;

 private:
  std::optional<intl::LanguageIndex> kept_;
};

// The text in the current language; the English text when it has no translation. The result
// borrows from the catalogue or from `text`.
[[nodiscard]] std::string_view tr(std::string_view text);
// Whether the current language is English itself ("en"), whose numbers are written plainly.
[[nodiscard]] bool english_style();

// One row of the language chooser's table.
struct UiLanguage {
  std::string_view code;          // lower case: "pt-br"
  std::string_view english_name;  // "Portuguese (Brazil)"
  std::string_view native_name;   // "Português (Brasil)"
  std::string_view flag;          // ISO 3166-1 country or 3166-2 region code: "br", "gb-wls"
};
// The 86 UI languages, English first.
[[nodiscard]] std::span<const UiLanguage> ui_languages();
// ASCII case-insensitive.
[[nodiscard]] const UiLanguage* find_language_entry(std::string_view code);

}  // namespace i18n

namespace launch {
// A keyboard key's name ("Enter", "Ctrl") under the context "key" in the current language.
[[nodiscard]] std::string_view tr_key_name(std::string_view key);
}  // namespace launch
