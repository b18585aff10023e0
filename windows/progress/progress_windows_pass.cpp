#include "windows/progress/progress_windows_pass.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/progress/progress_commands.h"
#include "platform/launcher_progress.h"
#include "windows/progress/progress_window.h"

namespace progress {
namespace {

// Over the running downloads of known size: the bytes done (each at most its size) of all.
platform::LauncherProgress launcher_progress(const app::App& app) {
  app::ListFacts scratch;
  const app::ListFacts& facts = app::current_list_facts(app, scratch);
  if (facts.sized_total == 0) return {};
  return {.shown = true,
          .fraction = static_cast<double>(facts.sized_done) / static_cast<double>(facts.sized_total)};
}

}  // namespace

void run_progress_windows(app::App& app) {
  // A hidden window stays hidden only while something can show it again.
  const char* offscreen = std::getenv("VORQ_OFFSCREEN");
  const bool may_hide = offscreen != nullptr && std::string_view(offscreen) == "1";
  std::vector<std::pair<std::uint64_t, app::ProgressCommand>> commands;
  for (std::size_t i = 0; i < app.slots->progress_windows.size(); ++i) {
    app::ProgressWindow& w = app.slots->progress_windows[i];
    if (w.hidden && may_hide) continue;
    w.hidden = false;
    const app::ListEntry* entry = app::find_entry(app, w.id);
    if (entry == nullptr) continue;
    if (auto c = open_progress_window(app, w, *entry)) commands.emplace_back(w.id, std::move(*c));
  }
  for (const auto& [id, command] : commands) app::carry_out_progress_command(app, id, command);
  platform::show_launcher_progress(launcher_progress(app));
}

}  // namespace progress
