/*
 * Hands the result of a background copy back to the UI thread through a slot shared by both.
 * add_theme_file starts a detached worker and lists its slot; the worker stores its outcome there
 * and wakes the UI. follow_theme_file_adds polls the listed slots, removes those with an outcome
 * and passes it to take_outcome, which also handles a thread that could not start.
 */
#include "windows/main/theme_file_add.h"

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "i18n/placeholders.h"
#include "ui/theme/add_theme_file.h"
#include "ui/window/window_shell.h"

namespace mainwin {
namespace {

// Outcome stays empty while the copy runs; then it holds the text for the Theme action, or the
// error text.
struct AddSlot {
  std::mutex mutex;
  std::optional<std::expected<std::string, std::string>> outcome;
};

// The copies still running; only the UI thread touches the list.
std::vector<std::shared_ptr<AddSlot>>& running() {
  static std::vector<std::shared_ptr<AddSlot>> slots;
  return slots;
}

void take_outcome(app::App& app, std::expected<std::string, std::string> added, app::ActionWindow& window) {
  if (!added) {
    logging::get("zarodownload::app").warn("add a theme file: {}", added.error());
    app.slots->notice = app::Notice{.title = std::string(i18n::tr("Add a theme file")),
                             .text = intl::fill_placeholders(i18n::tr("This file can't be used as a theme: {error}"),
                                                             {{"error", added.error()}})};
    return;
  }
  // The Theme menu reads the folder again as its time changed; the choice is made and saved.
  app::run_action(app, app::Action{.kind = app::ActionKind::Theme, .text = std::move(*added)}, std::nullopt, window);
}

}  // namespace

void add_theme_file(app::App& app, const std::filesystem::path& file, app::ActionWindow& window) {
  auto slot = std::make_shared<AddSlot>();
  try {
    // Slot and path are captured by value because the detached thread can outlive this call.
    std::thread([slot, file] {
      auto added = themefile::add_theme_file(file);
      {
        std::lock_guard lock(slot->mutex);
        slot->outcome = std::move(added);
      }
      // Woken only after the outcome is stored, so the frame this brings can find it.
      window::wake_ui();
    }).detach();
  } catch (const std::system_error& e) {
    take_outcome(app, std::unexpected(std::string("no thread to copy it on: ") + e.what()), window);
    return;
  }
  running().push_back(std::move(slot));
}

void follow_theme_file_adds(app::App& app, app::ActionWindow& window) {
  std::vector<std::shared_ptr<AddSlot>>& slots = running();
  // The index advances only past unfinished copies: with slots 0 and 1 both done, erasing 0 moves
  // the other into 0, which is looked at next.
  for (std::size_t i = 0; i < slots.size();) {
    std::optional<std::expected<std::string, std::string>> outcome;
    {
      std::lock_guard lock(slots[i]->mutex);
      outcome = std::move(slots[i]->outcome);
    }
    if (!outcome) {
      ++i;
      continue;
    }
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
    take_outcome(app, std::move(*outcome), window);
  }
}

}  // namespace mainwin
