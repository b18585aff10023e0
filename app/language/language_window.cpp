/*
 * Prepares the language chooser's state and carries its answer into the settings and the running
 * UI. The answer passes through set_ui_language(), which stores the code, switches the texts and
 * asks for a save and a repaint; a dismissed window skips that and leaves the language alone.
 */
#include "app/language/language_window.h"

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"

namespace app {
namespace {

// The table code of the catalogue's default language (the system's, as matched); none when the
// table has no row for it.
std::optional<std::string> default_code() {
  const intl::Catalogue& catalogue = i18n::catalogue();
  const i18n::UiLanguage* entry = i18n::find_language_entry(catalogue.language_code(catalogue.default_language()));
  if (!entry) return std::nullopt;
  return std::string(entry->code);
}

}  // namespace

LanguageWindow new_language_window(const App& app) {
  LanguageWindow state;
  if (!app.settings.language_asked) {
    state.ask_mode = true;
    state.selected = default_code().value_or("en");
    return state;
  }
  if (app.settings.language) {
    // A stored code without a table row leaves nothing selected.
    if (const i18n::UiLanguage* entry = i18n::find_language_entry(*app.settings.language)) state.selected = std::string(entry->code);
  }
  return state;
}

void set_ui_language(App& app, const std::optional<std::string>& code) {
  app.settings.language = code;
  app.settings.language_asked = true;
  i18n::set_language_by_code(code ? std::optional<std::string_view>(*code) : std::nullopt);
  app.dirty = true;
  app.repaint_at = app.clocks.steady();
}

void answer_language_window(App& app, const std::optional<std::optional<std::string>>& chosen) {
  // Runs before `chosen` is read, so `chosen` must not refer into the window's state.
  app.slots->language_window.reset();
  app.slots->language_chooser = false;
  // The outer optional tells whether the chooser was accepted, the inner one whether a language
  // was named: an accepted answer holding none means the system's language.
  if (!chosen) {
    if (!app.settings.language_asked) {
      app.settings.language_asked = true;
      app.dirty = true;
    }
    return;
  }
  std::optional<std::string> code = *chosen;
  // With a system language of "de", accepting "de" at the first start stores none, but picking
  // "de" later stores "de". An "en" preselected for want of a table row is stored as "en", since
  // default_code() is then none.
  if (!app.settings.language_asked && code && code == default_code()) code.reset();
  set_ui_language(app, code);
}

}  // namespace app
