/*
 * Runs the step named by a confirmed request, using its target or targets as that step needs. Most
 * steps go straight to an app function; deleting a queue is done here, because the queue list, the
 * running flags and the current view must stay in agreement.
 */
#include "windows/dialogs/confirmed_steps.h"

#include "app/actions/download_actions.h"
#include "app/categories/category_edits.h"
#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_marks.h"

namespace dialogs {
namespace {

void delete_queue(app::App& app, std::uint64_t target) {
  // The main queue and the synchronisation queue stay.
  if (target < 2 || target >= app.queues.size()) return;
  const auto index = static_cast<std::size_t>(target);
  // Stopping comes before the erase, while the index still means this queue.
  if (app::queue_running(app, index)) app::stop_queue(app, index);
  app.queues.erase(app.queues.begin() + static_cast<std::ptrdiff_t>(index));
  // The flags may be fewer than the queues, so this index is checked separately.
  if (index < app.queue_running.size()) app.queue_running.erase(app.queue_running.begin() + static_cast<std::ptrdiff_t>(index));
  if (app.view.kind == settings::View::Kind::queue) {
    if (app.view.queue == index) {
      app.view = settings::View{};
    } else if (app.view.queue > index) {
      // Later queues move down by one: after queue 2 is deleted, a view of queue 3 becomes a view
      // of queue 2, while a view of queue 1 stays as it is.
      --app.view.queue;
    }
  }
  app.dirty = true;
}

}  // namespace

void carry_out(app::App& app, const app::ConfirmRequest& request) {
  switch (request.step) {
    case app::ConfirmRequest::Step::redownload: app::redownload(app, request.target); break;
    case app::ConfirmRequest::Step::delete_queue: delete_queue(app, request.target); break;
    case app::ConfirmRequest::Step::restore_categories:
      categories::restore_builtins(app.settings);
      app.dirty = true;
      break;
    case app::ConfirmRequest::Step::pause: app::stop_downloads(app, request.targets); break;
    case app::ConfirmRequest::Step::stop_all: app::stop_all(app); break;
    case app::ConfirmRequest::Step::stop_queue:
      // The target is checked again because the queues may have changed while the question was
      // open.
      if (request.target < app.queues.size()) app::stop_queue(app, static_cast<std::size_t>(request.target));
      break;
    case app::ConfirmRequest::Step::exit:
      app.exit_confirmed = true;
      app.exit_requested = true;
      break;
  }
}

}  // namespace dialogs
