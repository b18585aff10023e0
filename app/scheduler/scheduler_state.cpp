/*
 * Keeps the window's edits on copies until an Apply carries them to the App. open_state fills the
 * copies, and apply_changes queues a request when they differ from the last applied set. carry_out
 * then replaces the App's queues, matching old and new ones by name because row numbers shift.
 * merge_outside_changes runs the other way and needs the baselines, the App's file ids as last
 * seen, to tell an outside change from an edit in the window. Queues and forms are parallel
 * vectors, so whatever adds or removes one does the same to the other.
 */
#include "app/scheduler/scheduler_state.h"

#include <algorithm>

#include <unicode/unistr.h>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/actions/stop_questions.h"
#include "app/queues/queue_marks.h"
#include "texts/schedule_texts.h"
#include "core/ascii.h"
#include "store/number_text.h"

namespace app {
namespace {

std::string lower(const std::string& s) {
  std::string out;
  icu::UnicodeString::fromUTF8(s).toLower().toUTF8String(out);
  return out;
}

// A limit as typed; `fallback` when it reads as no number, 1 for 0.
std::uint32_t read_amount(const std::string& text, std::uint32_t fallback) {
  return std::max<std::uint32_t>(store::read_u32_text(text).value_or(fallback), 1);
}

std::optional<std::size_t> position_of(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(it - ids.begin());
}

}  // namespace

SchedulerState open_state(const App& app, const store::Day& today) {
  SchedulerState state;
  state.queues = app.queues;
  for (const store::Queue& q : state.queues) {
    state.forms.push_back(scheduler::form_from_queue(q, today));
    // The App's ids as of opening. Later merges compare against them, and an entry here also marks
    // a queue as one the App has had, which drop_deleted_queues relies on.
    state.baselines[q.name] = q.items;
  }
  state.limits_mb_text = std::to_string(app.settings.limits_mb);
  state.limits_hours_text = std::to_string(app.settings.limits_hours);
  state.limits_on = app.settings.limits_on;
  state.limits_warn = app.settings.limits_warn;
  // Taken through collect_changes rather than copied from the App, so whatever the forms and limit
  // texts normalise is already in it and an untouched window queues no Apply.
  state.saved = collect_changes(state);
  return state;
}

SchedulerChanges collect_changes(const SchedulerState& state) {
  SchedulerChanges changes;
  changes.queues = state.queues;
  for (std::size_t i = 0; i < changes.queues.size() && i < state.forms.size(); ++i)
    scheduler::form_into_queue(state.forms[i], changes.queues[i]);
  changes.limits_mb = read_amount(state.limits_mb_text, 200);
  changes.limits_hours = read_amount(state.limits_hours_text, 5);
  changes.limits_on = state.limits_on;
  changes.limits_warn = state.limits_warn;
  return changes;
}

void apply_changes(SchedulerState& state) {
  SchedulerChanges changes = collect_changes(state);
  if (changes == state.saved) return;
  state.saved = changes;
  state.requests.emplace_back(ApplyChanges{std::move(changes)});
}

// Whether a queue is named `name`, ignoring case.
bool name_taken(const SchedulerState& state, const std::string& name) {
  const std::string folded = lower(name);
  return std::any_of(state.queues.begin(), state.queues.end(),
                     [&](const store::Queue& q) { return lower(q.name) == folded; });
}

void open_name_prompt(SchedulerState& state, std::vector<std::uint64_t> joining) {
  // After a deletion the next number's name may be a queue's already (Queue # 4 with three queues
  // left): the proposal goes on to a name the prompt would take.
  std::uint64_t n = state.queues.size() + 1;
  while (name_taken(state, scheduler::numbered_queue_name(n))) ++n;
  state.name_prompt = scheduler::numbered_queue_name(n);
  state.joining = std::move(joining);
  state.file_selection.reset();
}

void confirm_queue_name(SchedulerState& state, const std::string& typed, const store::Day& today) {
  const std::string name(ascii::trim(typed));
  if (name.empty() || name_taken(state, name)) {
    state.name_prompt = name;
    return;
  }
  store::Queue queue;
  queue.name = name;
  queue.files_at_once = 4;
  queue.schedule = store::Schedule{};  // every day ticked, nothing else on
  // A download is in one queue at a time: those joining leave the others, as Move to queue does.
  for (const std::uint64_t id : state.joining) {
    // Taken out of every copy, then added once: with copies [1, 2] and [3], joining 2, 3, 2 leaves
    // [1] and [] and gives the new queue [2, 3].
    for (store::Queue& other : state.queues) std::erase(other.items, id);
    if (std::find(queue.items.begin(), queue.items.end(), id) == queue.items.end()) queue.items.push_back(id);
  }
  state.joining.clear();
  // The form is built before the queue is moved away, and both go to the back so their indexes
  // stay equal.
  state.forms.push_back(scheduler::form_from_queue(queue, today));
  state.queues.push_back(std::move(queue));
  state.selected_row = state.queues.size() - 1;
  state.tab = 0;
  state.name_prompt.reset();
}

void confirm_delete(SchedulerState& state) {
  if (!state.delete_confirm) return;
  const std::size_t h = state.delete_confirm->index;
  state.delete_confirm.reset();
  // The first two queues are never deleted here, and an index past the end is ignored. With h at
  // least 2, the row h - 1 selected below exists.
  if (h < 2 || h >= state.queues.size()) return;
  state.queues.erase(state.queues.begin() + static_cast<std::ptrdiff_t>(h));
  if (h < state.forms.size()) state.forms.erase(state.forms.begin() + static_cast<std::ptrdiff_t>(h));
  state.selected_row = h - 1;
  state.file_selection.reset();
}

// The window's order wins and the App's gains go to the end. With before [1, 2, 3], window [3, 1,
// 4] and now [2, 3, 5]: 3 stays, 1 goes because the App dropped it, 4 stays as the window's own
// addition, 2 stays out because the window removed it, and 5 is appended, giving [3, 4, 5].
std::vector<std::uint64_t> merge_ids(const std::vector<std::uint64_t>& before, const std::vector<std::uint64_t>& window,
                                     const std::vector<std::uint64_t>& now) {
  const auto has = [](const std::vector<std::uint64_t>& v, std::uint64_t id) {
    return std::find(v.begin(), v.end(), id) != v.end();
  };
  std::vector<std::uint64_t> out;
  for (const auto id : window)
    if (has(now, id) || !has(before, id)) out.push_back(id);
  for (const auto id : now)
    if (!has(before, id) && !has(out, id)) out.push_back(id);
  return out;
}

namespace {

// A queue the App had when the window last looked and has no more was deleted in the main window:
// its copy goes too, else the next Apply brings the queue back.
void drop_deleted_queues(SchedulerState& state, const App& app) {
  // Runs backwards so an erase doesn't shift rows still to be looked at; the test before the
  // decrement ends the loop at 0.
  for (std::size_t i = state.queues.size(); i-- > 0;) {
    const std::string name = state.queues[i].name;
    const bool gone = std::none_of(app.queues.begin(), app.queues.end(),
                                   [&](const store::Queue& a) { return a.name == name; });
    // Without a baseline the queue was made in the window and not yet seen in the App, so it
    // stays.
    if (!gone || !state.baselines.contains(name)) continue;
    state.baselines.erase(name);
    state.queues.erase(state.queues.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < state.forms.size()) state.forms.erase(state.forms.begin() + static_cast<std::ptrdiff_t>(i));
    // Dropped from the applied set as well, or the next comparison would take the outside deletion
    // for an edit.
    std::erase_if(state.saved.queues, [&](const store::Queue& q) { return q.name == name; });
    if (state.selected_row == i) {
      state.selected_row = i > 0 ? i - 1 : 0;
      state.file_selection.reset();
    } else if (state.selected_row > i) {
      --state.selected_row;
    }
    if (state.delete_confirm && state.delete_confirm->index == i) {
      state.delete_confirm.reset();
    } else if (state.delete_confirm && state.delete_confirm->index > i) {
      --state.delete_confirm->index;
    }
  }
}

}  // namespace

void merge_outside_changes(SchedulerState& state, const App& app) {
  drop_deleted_queues(state, app);
  for (std::size_t i = 0; i < state.queues.size(); ++i) {
    store::Queue& q = state.queues[i];
    const auto found = std::find_if(app.queues.begin(), app.queues.end(),
                                    [&](const store::Queue& a) { return a.name == q.name; });
    if (found == app.queues.end()) continue;
    const auto& now = found->items;
    // A queue seen here for the first time gets the App's ids as its baseline, so before equals
    // now and nothing is merged.
    auto [entry, fresh] = state.baselines.try_emplace(q.name, now);
    const std::vector<std::uint64_t> before = entry->second;
    if (before == now) continue;
    q.items = merge_ids(before, q.items, now);
    // The applied set gets the same merge as the copy, so an outside change alone queues no Apply.
    if (i < state.saved.queues.size() && state.saved.queues[i].name == q.name)
      state.saved.queues[i].items = merge_ids(before, state.saved.queues[i].items, now);
    // Without this step a gained file would count as gained again on later calls and come back
    // after the user removed it from the copy.
    entry->second = now;
  }
}

std::vector<std::uint64_t> shown_queue_files(const SchedulerState& state, const App& app) {
  std::vector<std::uint64_t> shown;
  if (state.selected_row >= state.queues.size()) return shown;
  for (const auto id : state.queues[state.selected_row].items)
    if (find_entry(app, id) != nullptr) shown.push_back(id);
  return shown;
}

// Rows are turned into ids and back into positions, since the copy may hold ids the table doesn't
// show. With items [5, 9, 7] and 9 gone from the list, moving row 0 by 1 swaps positions 0 and 2,
// giving [7, 9, 5] with row 1 selected.
void move_queue_file(SchedulerState& state, const App& app, std::size_t row, int step) {
  const auto shown = shown_queue_files(state, app);
  // Signed, so row 0 moved by -1 gives -1 and is refused.
  const auto other = static_cast<std::ptrdiff_t>(row) + step;
  if (row >= shown.size() || other < 0 || static_cast<std::size_t>(other) >= shown.size()) return;
  auto& ids = state.queues[state.selected_row].items;
  const auto p = position_of(ids, shown[row]);
  if (!p) return;
  const std::size_t q = position_of(ids, shown[static_cast<std::size_t>(other)]).value_or(*p);
  std::swap(ids[*p], ids[q]);
  state.file_selection = static_cast<std::size_t>(other);
}

void remove_queue_file(SchedulerState& state, const App& app, std::size_t row) {
  const auto shown = shown_queue_files(state, app);
  if (row >= shown.size()) return;
  auto& ids = state.queues[state.selected_row].items;
  if (const auto p = position_of(ids, shown[row])) ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(*p));
  state.file_selection.reset();
}

namespace {

std::optional<std::size_t> queue_named(const App& app, const std::string& name) {
  for (std::size_t i = 0; i < app.queues.size(); ++i)
    if (app.queues[i].name == name) return i;
  return std::nullopt;
}

// Row numbers of the old list lose their meaning once it is replaced, so running queues and the
// viewed one are noted by name first. Queues not in the new list are stopped while their old index
// still finds them.
void apply_to_app(App& app, SchedulerChanges changes) {
  std::vector<std::string> running;
  for (std::size_t i = 0; i < app.queues.size(); ++i) {
    if (!queue_running(app, i)) continue;
    const std::string& name = app.queues[i].name;
    const bool kept = std::any_of(changes.queues.begin(), changes.queues.end(),
                                  [&](const store::Queue& q) { return q.name == name; });
    if (kept) running.push_back(name);
    else stop_queue(app, i);
  }
  // The list keeps showing the queue it showed, found by its name; with that name gone, everything.
  std::optional<std::string> viewed;
  if (app.view.kind == settings::View::Kind::queue && app.view.queue < app.queues.size())
    viewed = app.queues[app.view.queue].name;
  app.queues = std::move(changes.queues);
  // The window's copies may still name a download deleted since it last looked.
  for (store::Queue& queue : app.queues)
    std::erase_if(queue.items, [&](std::uint64_t id) { return find_entry(app, id) == nullptr; });
  if (app.view.kind == settings::View::Kind::queue) {
    if (const auto index = viewed ? queue_named(app, *viewed) : std::nullopt) {
      app.view.queue = *index;
    } else {
      app.view = settings::View{};
    }
  }
  app.queue_running.assign(app.queues.size(), false);
  for (std::size_t i = 0; i < app.queues.size(); ++i)
    if (std::find(running.begin(), running.end(), app.queues[i].name) != running.end()) set_queue_running(app, i, true);
  app.settings.limits_on = changes.limits_on;
  app.settings.limits_mb = changes.limits_mb;
  app.settings.limits_hours = changes.limits_hours;
  app.settings.limits_warn = changes.limits_warn;
  app.dirty = true;
}

}  // namespace

// The order matters: a start that follows an Apply finds a queue that Apply has just added. A name
// the App doesn't have is skipped.
void carry_out(App& app, std::vector<SchedulerAction> requests) {
  for (SchedulerAction& request : requests) {
    if (auto* apply = std::get_if<ApplyChanges>(&request)) {
      apply_to_app(app, std::move(apply->changes));
    } else if (auto* start = std::get_if<StartQueueNamed>(&request)) {
      if (const auto i = queue_named(app, start->name)) start_queue_by_user(app, *i);
    } else if (auto* stop = std::get_if<StopQueueNamed>(&request)) {
      if (const auto i = queue_named(app, stop->name)) stop_queue_asking(app, *i);
    }
  }
}

}  // namespace app
