/*
 * Keeps the process's current language and routes translations through the active catalogue. That
 * is the test replacement if one is set, else the program's own, built once on demand. The
 * language index sits behind a shared mutex, and a thread-local override is looked at before it.
 * Setting a language also gives the catalogue a new number format maker, so text and numbers
 * change together.
 */
#include "texts/ui_language.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

#include "process/process_values.h"
#include "i18n/locale_names.h"
#include "i18n/system_locale.h"
#include "texts/program_catalogue.h"

namespace i18n {
namespace {

process::OnceCell<std::unique_ptr<intl::Catalogue>>& catalogue_cell() {
  static process::OnceCell<std::unique_ptr<intl::Catalogue>> cell;
  return cell;
}

std::atomic<intl::Catalogue*>& test_catalogue() {
  static std::atomic<intl::Catalogue*> replacement{nullptr};
  return replacement;
}

std::unique_ptr<intl::Catalogue> build_program_catalogue() {
  std::vector<intl::CatalogueSource> sources;
  std::vector<std::string> offered;
  // Each built-in language is unpacked once it is shown (its rows or its name asked for).
  for (const std::string_view code : process::shipped_language_codes()) {
    // The lambda keeps only a view of the code, so the shipped codes must outlive the catalogue's
    // loading.
    sources.push_back({.tag = std::string(code), .load_app = [code] { return process::shipped_language_text(code); }});
    offered.emplace_back(code);
  }
  auto built = intl::Catalogue::build(std::move(sources), offered);
  for (const std::string& warning : built.warnings) std::fprintf(stderr, "translations: %s\n", warning.c_str());
  return std::move(built.catalogue);
}

// Lower-cases the part before the first '-' or '_': "pt_BR" gives "pt", and a tag with neither is
// kept whole.
std::string primary_subtag(std::string_view tag) {
  std::string out(tag.substr(0, tag.find_first_of("-_")));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct Slot {
  std::shared_mutex mutex;
  std::optional<intl::LanguageIndex> language;
};
Slot& slot() {
  static Slot s;
  return s;
}

thread_local std::optional<intl::LanguageIndex> thread_language;

}  // namespace

intl::Catalogue& catalogue() {
  if (intl::Catalogue* replacement = test_catalogue().load(std::memory_order_acquire)) return *replacement;
  return program_catalogue();
}

intl::Catalogue& program_catalogue() { return *catalogue_cell().get(build_program_catalogue); }

bool install_catalogue(std::unique_ptr<intl::Catalogue> replacement) {
  return !catalogue_cell().set(std::move(replacement)).has_value();
}

void use_test_catalogue(intl::Catalogue* replacement) {
  test_catalogue().store(replacement, std::memory_order_release);
  // With no replacement and nothing built, the language is only cleared, so the program's
  // catalogue isn't built just for this call.
  if (replacement != nullptr || catalogue_cell().try_get() != nullptr) {
    set_language(catalogue().default_language());  // its number format too, as on first use
    return;
  }
  std::unique_lock lock(slot().mutex);
  slot().language.reset();
}

intl::LanguageIndex current_language() {
  if (thread_language) return *thread_language;
  {
    // The shared lock must end before set_language below, which takes the same mutex exclusively;
    // holding both would deadlock.
    std::shared_lock lock(slot().mutex);
    if (slot().language) return *slot().language;
  }
  const intl::LanguageIndex language = catalogue().default_language();
  set_language(language);
  return language;
}

void set_language(intl::LanguageIndex language) {
  {
    std::unique_lock lock(slot().mutex);
    slot().language = language;
  }
  intl::Catalogue& c = catalogue();
  // The code is copied into the maker, which therefore doesn't depend on the catalogue's view of
  // it.
  c.set_number_format_maker([code = std::string(c.language_code(language))] {
    return intl::number_format_for_locale(number_locale_for(code, intl::system_locale_info()));
  });
}

intl::LocaleInfo number_locale_for(std::string_view language_tag, const intl::LocaleInfo& system) {
  // Only the primary subtags are compared: UI language "pt-br" on a "pt-PT" system takes the
  // system's settings.
  if (primary_subtag(language_tag) == primary_subtag(system.tag)) return system;
  return intl::parse_locale_name(language_tag);
}

void set_language_by_code(const std::optional<std::string_view>& code) {
  const intl::Catalogue& c = catalogue();
  if (code) {
    if (const intl::LocaleMatch m = c.find_language(*code); m.usable) {
      set_language(m.index);
      return;
    }
  }
  set_language(c.default_language());
}

// The previous override is kept before English replaces it, so nested scopes restore in reverse
// order. The object must be destroyed on the thread that made it, as the override is thread-local.
EnglishOnThisThread::EnglishOnThisThread() : kept_(thread_language) { thread_language = intl::kEnglish; }

EnglishOnThisThread::~EnglishOnThisThread() { thread_language = kept_; }

std::string_view tr(std::string_view text) { return catalogue().translate(current_language(), text); }

bool english_style() { return catalogue().language_code(current_language()) == "en"; }

}  // namespace i18n

namespace launch {
std::string_view tr_key_name(std::string_view key) {
  return i18n::catalogue().translate_in_context(i18n::current_language(), "key", key);
}
}  // namespace launch
