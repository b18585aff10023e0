#include "windows/main/kept_facts.h"

#include <algorithm>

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
  const bool same = facts_ && !mixed_ && now == seen_ && selection_ == app.selection.ids();
  const bool soon = long_pass_begun_ && clock_() - *long_pass_begun_ < kLongPassEvery;
  if (!pass_ && same && (settled || soon)) return *facts_;
  if (!pass_) {
    pass_slices_ = 0;
    pass_begun_ = clock_();
    pass_.emplace(app);
    pass_seen_ = now;
    pass_selection_ = app.selection.ids();
    mixed_ = false;
  }
  // The first facts are gathered whole: there are none to show meanwhile.
  while (!slice(app) && !facts_) {
  }
  return *facts_;
}

bool KeptFacts::go_on(const app::App& app) { return pass_ && slice(app); }

bool KeptFacts::slice(const app::App& app) {
  const Seen now = seen(app);
  if (now.entries != pass_seen_.entries || now.count != pass_seen_.count || now.next_id != pass_seen_.next_id) {
    pass_.emplace(app);
    pass_seen_ = now;
  }
  // A save, or a selection made, during the pass: the pass goes on, and another one follows it.
  if (now != pass_seen_ || pass_selection_ != app.selection.ids()) mixed_ = true;
  if (++pass_slices_ == 2) long_pass_begun_ = pass_begun_;
  const auto until = std::chrono::steady_clock::now() + slice_time_;
  std::size_t end = pass_->taken() + slice_rows_;
  constexpr std::size_t kStep = 1024;
  while (!pass_->take(app, end)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    end += kStep;
  }
  if (pass_slices_ == 1) long_pass_begun_.reset();
  facts_ = pass_->finish();
  seen_ = pass_seen_;
  selection_ = pass_selection_;
  pass_.reset();
  return true;
}

}  // namespace mainwin
