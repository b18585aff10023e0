#include "app/actions/run_action.h"

#include <chrono>

#include "app/actions/download_actions.h"
#include "app/app.h"
#include "app/files/removal.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/shutdown/shutdown.h"
#include "core/log.h"

namespace app {
namespace {

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::app");
  return log;
}

// The context download: the named one, else the only selected one.
std::optional<std::uint64_t> context_download(const App& app, std::optional<ActionSubject> subject) {
  if (subject) return subject->id;
  if (app.selection.size() == 1) return *app.selection.begin();
  return std::nullopt;
}

}  // namespace

void run_action(App& app, const Action& action, std::optional<ActionSubject> subject, ActionWindow& window) {
  logger().info("command {}", action_text(action));
  const std::vector<std::uint64_t> targets = action_targets(app, subject.has_value(), subject ? subject->id : 0);
  const std::optional<std::uint64_t> context = context_download(app, subject);
  using K = ActionKind;
  switch (action.kind) {
    case K::Shortcuts: app.shortcuts_window = true; break;
    case K::About: app.about_window = true; break;
    case K::Exit:
      window.hide_main();
      shutdown_workers(app);
      window.close_main();
      break;
    case K::Stop: stop_downloads(app, targets); break;
    case K::Remove: remove_downloads(app, targets, false); break;
    case K::RemoveWithFiles: remove_downloads(app, targets, true); break;
    case K::Resume: resume_downloads(app, targets); break;
    case K::StopAll: stop_all(app); break;
    case K::DeleteCompleted: delete_completed(app); break;
    case K::StartQueue: start_queue(app, action.position); break;
    case K::StopQueue: stop_queue(app, action.position); break;
    case K::Open:
      if (context) open_download(app, *context);
      break;
    case K::Properties:
      if (context) open_properties(app, *context);
      break;
    case K::None: break;
    default: break;
  }
}

void ChosenAction::perform(App& app, ActionWindow& window) {
  if (!choice_) return;
  Choice choice = std::move(*choice_);
  choice_.reset();
  run_action(app, choice.action, choice.subject, window);
}

}  // namespace app
