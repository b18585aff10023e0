#include "windows/main/kept_facts.h"

#include "app/app.h"

namespace mainwin {

KeptFacts::Seen KeptFacts::seen(const app::App& app) {
  return {.entries = app.items.data(), .count = app.items.size(), .next_id = app.next_id, .last_save = app.last_save};
}

const app::ListFacts& KeptFacts::facts(const app::App& app) {
  // A change not saved yet, or one the step just saved, may be anywhere in the list; so may the
  // bytes and speeds of running downloads.
  const bool settled = !app.dirty && !app.jobs_may_run && app.running_jobs == 0;
  const Seen now = seen(app);
  if (facts_ && settled && now == seen_ && selection_ == app.selection) return *facts_;
  facts_ = app::list_facts(app);
  seen_ = now;
  if (selection_ != app.selection) selection_ = app.selection;
  return *facts_;
}

}  // namespace mainwin
