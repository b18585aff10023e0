#include "windows/main/theme_file_add.h"

#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/texts/ui_language.h"
#include "core/log.h"
#include "i18n/placeholders.h"
#include "ui/theme/add_theme_file.h"

namespace mainwin {

void add_theme_file(app::App& app, const std::filesystem::path& file, app::ActionWindow& window) {
  auto added = themefile::add_theme_file(file);
  if (!added) {
    logging::get("zarodownload::app").warn("add a theme file: {}", added.error());
    app.notice = app::Notice{.title = std::string(i18n::tr("Add a theme file")),
                             .text = intl::fill_placeholders(i18n::tr("This file can't be used as a theme: {error}"),
                                                             {{"error", added.error()}})};
    return;
  }
  // The Theme menu reads the folder again as its time changed; the choice is made and saved.
  app::run_action(app, app::Action{.kind = app::ActionKind::Theme, .text = std::move(*added)}, std::nullopt, window);
}

}  // namespace mainwin
