#include "app/saving/list_saving.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "texts/ui_language.h"
#include "core/log.h"
#include "app/step/logic_step.h"
#include "store/added_journal.h"
#include "store/saver.h"
#include "store/store_file.h"

namespace app {

namespace {

std::vector<store::RowRef> rows_of(const App& app) {
  std::vector<store::RowRef> rows;
  rows.reserve(app.items.size());
  // Rows on their way out of the list are not saved, as rows not saved yet are not.
  for (const auto& entry : app.items)
    rows.push_back(store::RowRef{.item = &entry.item, .transient = entry.transient || leaving_list(app, entry)});
  return rows;
}

void show(App& app, const store::SaveResult& result) {
  if (auto message = app.save_notices.message_for(result))
    app.slots->notice = Notice{.title = std::string(i18n::tr(store::kSaveFailedTitle)), .text = std::move(*message)};
}

// Sends the held answers that the write of hand-over `number` (every one, for a write of the
// list as it stands) holds.
void answer_held(App& app, const store::SaveResult& result, std::optional<std::uint64_t> number) {
  std::erase_if(app.held_answers, [&](App::HeldAnswer& held) {
    if (number && held.copy_number > *number) return false;
    std::move(held.answer).send(result ? std::move(held.text) : held.on_failure(result.error().text()));
    return true;
  });
}

// What one step spends at most on copying the list for the saver; a long list is copied over
// several steps run one after the other.
constexpr std::chrono::microseconds kCopyPerStep{400};

// How soon a step looks at the save again while answers wait for it.
constexpr std::chrono::milliseconds kHeldAnswersLookedAt{250};

}  // namespace

std::expected<void, std::string> save_list_now(const App& app) {
  // This save holds every row as it is now; a copy begun earlier would land after it, older.
  if (app.saver) store::drop_copy(*app.saver);
  const auto rows = rows_of(app);
  auto saved = store::save_now(app.next_id, rows, app.columns, app.settings, app.queues);
  if (!saved) return std::unexpected(saved.error().text());
  return {};
}

std::expected<void, std::string> save_list_at_once(App& app) {
  // One writer at a time, and the saver's older text must not land after this one.
  if (app.saver) {
    store::drop_copy(*app.saver);
    store::wait_saver_idle(*app.saver);
  }
  const auto rows = rows_of(app);
  const auto saved = store::save_now(app.next_id, rows, app.columns, app.settings, app.queues);
  show(app, saved);
  answer_held(app, saved, std::nullopt);
  if (!saved) return std::unexpected(saved.error().text());
  app.dirty = false;
  app.last_save = app.clocks.steady();
  return {};
}

namespace {

// The list's copy goes on in the next step: at 100,000 downloads a save takes about a thousand
// slices, and in the window a step that is a tick draws no frame for them.
void step_again(App& app) {
  if (app.step_soon) {
    app.step_soon();
  } else if (app.wake) {
    app.wake();
  }
}

}  // namespace

void save_if_due(App& app) {
  record_new_rows(app);
  const auto now = app.clocks.steady();
  const bool under_way = app.saver && store::copy_under_way(*app.saver);
  // Held answers wait for no cadence.
  const bool due = now - app.last_save > std::chrono::seconds(1) || !app.held_answers.empty();
  // A command on many rows under way saves once its work is done, not a copy per slice.
  const bool commands_done = app.sliced_commands.empty();
  // The answers waiting for the save show their callers that it goes on: a long list's save takes
  // longer than a caller's wait for no sign (ipc::AppInbox::answer_idle).
  const auto show_work = [&app] {
    for (App::HeldAnswer& held : app.held_answers) held.answer.working();
  };
  if (!commands_done) show_work();
  // The saver's own progress since the last step: the pieces of a copy it took, the rows it wrote
  // (a long list's write goes on for seconds after the copy was handed over). None while it makes
  // none: a saver that hangs holds no caller for ever.
  const bool moved = app.saver && store::saver_moved(*app.saver);
  if (moved) show_work();
  if (under_way || (app.dirty && due && commands_done)) {
    // A change from here on, also to a row already copied, calls for the next save.
    if (!under_way) {
      app.dirty = false;
      app.last_save = now;
    }
    if (app.saver && store::has_saver(*app.saver)) {
      const store::RowSource rows{.count = app.items.size(), .at = [&app](std::size_t i) {
                                    const ListEntry& entry = app.items[i];
                                    return store::RowRef{.item = &entry.item,
                                                         .transient = entry.transient || leaving_list(app, entry)};
                                  }};
      const auto copied =
          store::copy_some(*app.saver, app.next_id, rows, app.columns, app.settings, app.queues, kCopyPerStep);
      // Rows copied, or the copy handed over: the saver took the rows before them. A copy that
      // waits for the saver's room shows the saver's own progress (above).
      if (copied && (*copied || !store::copy_waits(*app.saver))) show_work();
      if (!copied) {
        show(app, std::unexpected(copied.error()));
        answer_held(app, std::unexpected(copied.error()), std::nullopt);
      }
      else if (!*copied && store::copy_waits(*app.saver))
        request_repaint(app, std::chrono::milliseconds(100));  // the saver wakes the step when it has room
      else if (!*copied)
        step_again(app);  // the next slice in the next step, at once
    } else {
      // No saver thread: write here rather than leave the change unsaved.
      const auto saved = store::save_now(app.next_id, rows_of(app), app.columns, app.settings, app.queues);
      show(app, saved);
      answer_held(app, saved, std::nullopt);
    }
  }
  // A change the cadence holds back is saved the moment it is due, not at whatever step comes
  // next: an idle window steps only every few seconds, and a crash meanwhile would lose it.
  if (app.dirty && !due && commands_done && !under_way)
    request_repaint(app, std::chrono::ceil<std::chrono::milliseconds>(app.last_save + std::chrono::seconds(1) - now) +
                             std::chrono::milliseconds(1));
  if (app.saver)
    if (auto written = store::take_numbered_result(*app.saver)) {
      show(app, written->result);
      answer_held(app, written->result, written->number);
    }
  // Answers still held: the next step soon shows their callers the save's progress, and sends them
  // once it is written (a window steps only every few seconds when nothing else asks).
  if (!app.held_answers.empty()) request_repaint(app, kHeldAnswersLookedAt);
}

void answer_after_save(App& app, ipc::AnswerSender answer, std::string text,
                       std::function<std::string(const std::string& error)> on_failure) {
  app.dirty = true;
  // Without a data folder nothing is written, and that is no failure.
  if (!store::downloads_path()) {
    std::move(answer).send(std::move(text));
    return;
  }
  if (!app.saver || !store::has_saver(*app.saver)) {
    const auto saved = save_list_at_once(app);
    std::move(answer).send(saved ? std::move(text) : on_failure(saved.error()));
    return;
  }
  const std::uint64_t number = store::next_copy_number(*app.saver);
  app.held_answers.push_back(
      {.answer = std::move(answer), .copy_number = number, .text = std::move(text), .on_failure = std::move(on_failure)});
  step_again(app);
}

bool record_added(App& app, std::span<const std::uint64_t> ids) {
  const auto path = store::downloads_path();
  if (!path || store::is_unreadable(*path)) return false;
  // Something else in the list file's place: no save could ever hold these downloads.
  std::error_code ec;
  const auto kind = std::filesystem::symlink_status(*path, ec).type();
  if (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found) return false;
  // The rows are written where they stand, not copied; a queue's places are found by id among
  // the new ones (a long queue is walked once, not once a new download).
  std::vector<const store::Item*> items;
  items.reserve(ids.size());
  for (const auto id : ids) {
    const auto* entry = find_entry(app, id);
    if (entry != nullptr && !entry->transient) items.push_back(&entry->item);
  }
  std::vector<std::uint64_t> sorted(ids.begin(), ids.end());
  std::ranges::sort(sorted);
  std::erase_if(app.unrecorded_adds, [&](std::uint64_t id) { return std::ranges::binary_search(sorted, id); });
  store::QueuePlaces queues;
  for (const auto& queue : app.queues) {
    std::vector<std::uint64_t> joined;
    for (const auto id : queue.items)
      if (std::ranges::binary_search(sorted, id)) joined.push_back(id);
    if (!joined.empty()) queues.emplace_back(queue.name, std::move(joined));
  }
  if (auto written = store::write_added_batch(*path, items, queues); !written) {
    logging::get("zarodownload::store").warn("{}; saving the whole list instead", written.error().message);
    return false;
  }
  app.dirty = true;
  return true;
}

void record_new_rows(App& app) {
  if (app.unrecorded_adds.empty()) return;
  // Rows removed since, or still the file-information window's early start, are not written.
  std::vector<std::uint64_t> ids;
  for (const auto id : std::exchange(app.unrecorded_adds, {})) {
    const ListEntry* entry = find_entry(app, id);
    if (entry != nullptr && !entry->transient) ids.push_back(id);
  }
  if (ids.empty() || !store::downloads_path()) return;
  if (record_added(app, ids)) return;
  // Not beside the list: the whole list goes to disk now rather than on the next cadence.
  app.dirty = true;
  app.last_save = {};
}

}  // namespace app
