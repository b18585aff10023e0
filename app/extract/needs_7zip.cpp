/*
 * Carries a waiting notice from the extraction queue to a window description and applies the
 * user's answer. The shared state is app.seven_zip_note: the note is open exactly while it holds a
 * name. Taking a notice fills it, showing only reads it, and answering clears it.
 */
#include "app/extract/needs_7zip.h"

#include "app/app.h"
#include "process/process_values.h"
#include "texts/ui_language.h"
#include "extractq/extract_queue.h"
#include "i18n/placeholders.h"
#include "store/launch.h"

namespace dialogs {

Needs7zipDecision decide_needs_7zip(const Needs7zipInput& input) {
  using Focus = Needs7zipInput::Focus;
  // Enter on "Get 7-Zip" without a modifier sets both flags, so the site opens and the note
  // closes. With Ctrl held, the same Enter only opens the site, because closing by a modified
  // Enter needs the focus on "OK".
  return Needs7zipDecision{
      .open_site = input.get_clicked || (input.enter && input.focus == Focus::get),
      .close = input.ok_clicked || input.escape || (input.enter && (input.focus == Focus::ok || !input.modifier_held)),
  };
}

void take_needs_7zip(app::App& app) {
  if (!app.extract_queue) return;
  if (auto name = app.extract_queue->take_seven_zip_notice()) app.seven_zip_note = std::move(*name);
}

std::optional<Needs7zipWindow> show_needs_7zip(const app::App& app) {
  if (!app.seven_zip_note) return std::nullopt;
  const auto name = intl::isolate_first_strong(*app.seven_zip_note);
  return Needs7zipWindow{
      .title = std::string(i18n::tr("7-Zip needed")),
      .message = intl::fill_placeholders(
          i18n::tr("{name} is a 7z or RAR archive. Zaro extracts those with 7-Zip, which isn't installed."),
          {{"name", name}}),
      .hint = std::string(i18n::tr("Install 7-Zip (free), then right-click the download and choose Extract.")),
      .get_button = std::string(i18n::tr("Get 7-Zip")),
      .ok_button = std::string(i18n::tr("OK")),
  };
}

Needs7zipDecision answer_needs_7zip(app::App& app, const Needs7zipInput& input) {
  if (!app.seven_zip_note) return {};
  const auto decision = decide_needs_7zip(input);
  if (decision.open_site && !process::offscreen()) launch::open_with_system(std::string(kSevenZipSite));
  if (decision.close) app.seven_zip_note.reset();
  return decision;
}

}  // namespace dialogs
