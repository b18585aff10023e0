#include "app/requests/requests.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <thread>

#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include "app/jobs/jobs.h"
#include "app/list/held_targets.h"
#include "app/list/row_texts.h"
#include "app/queues/queue_marks.h"
#include "app/files/removal.h"
#include "app/intake/intake_links.h"
#include "app/remote/pair_answer.h"
#include "app/remote/remote_service.h"
#include "app/requests/answer_rows.h"
#include "app/saving/list_saving.h"
#include "core/debug_quoted.h"
#include "core/decimal_number.h"
#include "core/log.h"
#include "core/runtime.h"
#include "engine/files/disk.h"
#include "store/automation_rows.h"
#include "store/category_model.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

std::string compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string error_answer(std::string_view text, std::optional<std::string_view> code) {
  Json j;
  j["error"] = text;
  if (code) j["code"] = *code;
  return compact(j);
}

std::string_view status_name(store::DownloadStatus status) {
  switch (status) {
    case store::DownloadStatus::queued:
      return "Queued";
    case store::DownloadStatus::downloading:
      return "Downloading";
    case store::DownloadStatus::stopped:
      return "Stopped";
    case store::DownloadStatus::complete:
      return "Complete";
    case store::DownloadStatus::error:
      return "Error";
  }
  return "Queued";
}

std::string category_key(const settings::Category& category) {
  const auto entries = model::category_entries({category});
  return entries.empty() ? std::string() : entries.front().first;
}

// The address as the list answer shows it: a user name and password in it are never handed out.
std::string address_without_login(const url::Url& address) {
  const std::string& href = address.href();
  if (address.username().empty() && address.password().empty()) return href;
  const auto authority = href.find("://");
  const auto at = authority == std::string::npos ? std::string::npos : href.find('@', authority + 3);
  if (at == std::string::npos) return href;
  return href.substr(0, authority + 3) + href.substr(at + 1);
}

// Bytes per second as the answers write them: the fraction dropped, a negative or not-a-number speed
// 0, one beyond the largest 64-bit number that number (a plain cast would be undefined for both).
std::uint64_t speed_number(double speed) {
  if (!(speed > 0)) return 0;
  if (speed >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(speed);
}

void measure_free_space(App& app) {
  auto slot = app.free_space;
  const auto now = app.clocks.steady();
  {
    const std::lock_guard guard(slot->lock);
    if (slot->measured_at && now - *slot->measured_at < std::chrono::seconds(10)) return;
    slot->measured_at = now;
  }
  if (app.runtime == nullptr) return;
  auto folder = model::category_folder_with_edits(settings::BuiltinCategory::general, app.default_folder,
                                                  app.settings.category_dirs);
  asio::post(app.runtime->blocking_executor(), [slot, folder = std::move(folder)] {
    const auto volume = disk::free_space_for(folder);
    const std::lock_guard guard(slot->lock);
    slot->free = volume ? std::optional(volume->free) : std::nullopt;
  });
}

// The text of a list of this many rows is made with room for this many bytes a row (a row of a
// plain download takes about 200): one allocation, not a copy of a long text at each doubling.
constexpr std::size_t kRowBytesGuess = 256;
// A long list's answer shows its caller now and then that it is being made.
constexpr std::size_t kRowsBetweenSigns = 4096;

// The address as the list answer shows it, or a view of the address itself without a login.
std::string_view shown_address(const url::Url& address, std::string& made) {
  if (address.username().empty() && address.password().empty()) return address.href();
  made = address_without_login(address);
  return made;
}

// VORQ_TEST_SLOW_LIST (tests): whole milliseconds the list answer waits after each few thousand
// rows, so that a long list takes longer to answer than the channel's wait for a sign of work.
std::chrono::milliseconds slow_list_pause() {
  const char* value = std::getenv("VORQ_TEST_SLOW_LIST");
  const auto ms = value != nullptr ? decimal::read_unsigned(value, 1000) : std::nullopt;
  return std::chrono::milliseconds(ms.value_or(0));
}

// `from_remote`: the answer goes to a paired device, which is never told where files lie.
// `working` is called every few thousand rows while the answer is made.
std::string list_answer(App& app, bool from_remote, const std::function<void()>& working) {
  std::string out;
  out.reserve(512 + app.items.size() * kRowBytesGuess);
  out += "{\"downloads\":[";
  double speed = 0;
  // The keys of the few categories the rows have, each made once.
  std::vector<std::pair<settings::Category, std::string>> keys;
  const auto key_of = [&keys](const settings::Category& category) -> std::string_view {
    for (const auto& [known, key] : keys)
      if (known == category) return key;
    return keys.emplace_back(category, category_key(category)).second;
  };
  std::string address, folder;
  std::size_t rows = 0;
  const std::chrono::milliseconds pause = slow_list_pause();
  for (const auto& entry : app.items) {
    const auto& item = entry.item;
    if (entry.job) speed += entry.job->speed;
    const std::optional<std::string> error =
        item.status == store::DownloadStatus::error ? failure_text(item) : std::nullopt;
    if (rows > 0) out += ',';
    automation::append_download_row(out, automation::DownloadRowView{.id = item.id,
                                             .file = item.file_name,
                                             .url = shown_address(item.url, address),
                                             .path = from_remote ? std::string_view() : parent_folder(item.dest.native(), folder),
                                             .status = status_name(item.status),
                                             .size = item.size,
                                             .downloaded = item.downloaded,
                                             .speed = entry.job ? speed_number(entry.job->speed) : 0,
                                             .added = &item.added,
                                             .category = key_of(item.category),
                                             .error = error ? std::optional<std::string_view>(*error) : std::nullopt});
    if (++rows % kRowsBetweenSigns == 0) {
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
      if (working) working();
    }
  }
  out += "],\"speed\":";
  out += std::to_string(speed_number(speed));
  out += ",\"queues\":[";
  for (std::size_t q = 0; q < app.queues.size(); ++q) {
    if (q > 0) out += ',';
    automation::append_queue_row(out, app.queues[q].name, queue_running(app, q), app.queues[q].items);
  }
  out += "],\"categories\":[";
  bool first = true;
  for (const auto& [key, name] : model::category_entries(model::all_categories())) {
    if (!first) out += ',';
    first = false;
    out += automation::row_text(automation::CategoryInfo{.key = key, .name = name});
  }
  out += ']';
  std::optional<std::uint64_t> free;
  {
    const std::lock_guard guard(app.free_space->lock);
    free = app.free_space->free;
  }
  measure_free_space(app);
  out += ",\"free\":";
  out += free ? std::to_string(*free) : std::string("null");
  out += '}';
  return out;
}

std::string download_action(App& app, const std::string& action, const std::vector<std::uint64_t>& ids, bool& changed) {
  std::vector<std::uint64_t> done;
  std::string skipped = "[";
  auto skip = [&](std::uint64_t id, std::string_view why) {
    if (skipped.size() > 1) skipped += ',';
    skipped += automation::row_text(automation::SkippedEntry{.id = id, .why = std::string(why)});
  };
  for (const auto id : ids) {
    auto* entry = find_entry(app, id);
    if (entry == nullptr) {
      skip(id, "no such download");
      continue;
    }
    const auto status = entry->item.status;
    // A download that says Downloading without a running job was left so by an earlier run: it
    // starts again like a stopped one.
    const bool finished = status == store::DownloadStatus::complete && !entry->item.gallery;
    if (action == "remove" || action == "delete") {
      // A running one is stopped first and leaves the list once its job has ended.
      remove_even_if_running(app, id, action == "delete");
      done.push_back(id);
    } else if (entry->job) {
      if (action == "pause") {
        stop_job(*entry);
        app.user_stopped.insert(id);
        done.push_back(id);
      } else {
        skip(id, "already running");
      }
    } else if (action == "pause") {
      skip(id, "not running");
    } else if (finished) {
      skip(id, "complete");
    } else {
      start_download(app, id, false);
      done.push_back(id);
    }
  }
  skipped += ']';
  changed = !done.empty();
  Json j;
  j["done"] = done;
  return "{\"done\":" + compact(j["done"]) + ",\"skipped\":" + skipped + "}";
}

// An action's answer once the list that holds its outcome is on disk; when it cannot be written,
// the error says so (what was done holds until the program ends, and a restart may not know it).
std::string not_saved_answer(const std::string& error) {
  return error_answer("done, but the download list can't be saved: " + error, "not-saved");
}

// The same left to the next save when the caller holds the answer until then (none now).
std::optional<std::string> saved_or_error(App& app, std::string answer, std::optional<AnswerOnceSaved>* once_saved) {
  if (once_saved != nullptr) {
    once_saved->emplace(AnswerOnceSaved{.text = std::move(answer), .on_failure = [&app](const std::string& error) {
                                          app.dirty = true;
                                          return not_saved_answer(error);
                                        }});
    return std::nullopt;
  }
  if (auto saved = save_list_at_once(app); !saved) {
    app.dirty = true;
    return not_saved_answer(saved.error());
  }
  return answer;
}

}  // namespace

std::optional<std::string> handle_request(App& app, ipc::LaunchRequest request, bool wants_answer, bool from_remote,
                                          std::optional<AnswerOnceSaved>* once_saved, const std::function<void()>& working) {
  if (!wants_answer) {
    if (auto refusal = intake_links(app, std::move(request), HandOffOrigin::outside))
      logging::get("zarodownload::app").info("hand-off refused: {}", *refusal);
    return std::nullopt;
  }
  if (request.pair) return answer_pair_request(app);
  if (request.api) {
    // Answered once the setting is on disk: a crash right after the answer must not undo it.
    const bool before = app.settings.automation_api;
    const bool wanted = *request.api;
    app.settings.automation_api = wanted;
    std::string answer = "{\"api\":" + std::string(wanted ? "true" : "false") + "}";
    if (once_saved != nullptr) {
      // Undone when it cannot be written, unless a later request changed it again meanwhile.
      once_saved->emplace(AnswerOnceSaved{.text = std::move(answer), .on_failure = [&app, before, wanted](const std::string& error) {
                                            if (app.settings.automation_api == wanted) app.settings.automation_api = before;
                                            app.dirty = true;
                                            return error_answer("the setting can't be saved: " + error, std::nullopt);
                                          }});
      return std::nullopt;
    }
    if (auto saved = save_list_at_once(app); !saved) {
      app.settings.automation_api = before;
      app.dirty = true;
      return error_answer("the setting can't be saved: " + saved.error(), std::nullopt);
    }
    return answer;
  }
  if (!app.settings.automation_api && !from_remote) return error_answer("the automation API is off (zarodownload-cli api on)", "api-off");

  if (!request.action) {
    if (request.query == "list") return list_answer(app, from_remote, working);
    return error_answer("unknown query " + (request.query ? "Some(" + debug_text::quoted(*request.query, debug_text::Escapes::quote_and_backslash) + ")" : std::string("None")),
                        std::nullopt);
  }
  const auto& action = *request.action;
  if (action == "start_queue" || action == "stop_queue") {
    for (std::size_t q = 0; q < app.queues.size(); ++q) {
      if (!request.queue || app.queues[q].name != *request.queue) continue;
      if (action == "start_queue")
        start_queue_by_user(app, q);
      else
        stop_queue(app, q);
      app.dirty = true;
      return saved_or_error(app, std::string("{\"done\":[],\"skipped\":[]}"), once_saved);
    }
    return error_answer("no such queue", "unknown-queue");
  }
  if (action == "pause" || action == "start" || action == "remove" || action == "delete") {
    bool changed = false;
    auto answer = download_action(app, action, request.ids, changed);
    if (!changed) return answer;
    return saved_or_error(app, std::move(answer), once_saved);
  }
  return error_answer("unknown action " + action, std::nullopt);
}

// A list this long is looked through an index by a burst of hand-offs: a walk of a short list
// costs less than making the index, a walk of a long one about as much as making it.
constexpr std::size_t kRowsWorthAnIndex = 4096;

bool handle_requests(App& app) {
  if (!app.requests) return false;
  bool handled = false;
  // Hand-offs whose senders wait for the verdict (every plain hand-off over the channel, with or
  // without a window) hear "ok" only once their downloads are on disk (in a batch file beside the
  // list, or the list itself when that cannot be written), so a crash after the answer loses none;
  // their downloads start after that write, so a crash before it leaves no file that no entry names.
  std::vector<ipc::AnswerSender> taken;
  std::vector<std::uint64_t> added;
  app.held_starts.emplace();
  // Each hand-off's new row looks for a name no other row holds. In a long list the first of a
  // run walks it; the rest of a burst look through one index of the rows' targets instead of a
  // walk each. Intake adds rows, removes one or starts one, which the index follows; an automation
  // or remote request may change rows in other ways, so the index is dropped before it and the run
  // begins again after.
  std::optional<HeldTargetsIndexed> intake_index;
  std::size_t run_of_intakes = 0;
  while (auto hand_off = app.requests->try_recv()) {
    handled = true;
    const bool intake = !hand_off->from_remote && !(hand_off->answer && ipc::is_automation(hand_off->request));
    if (!intake) {
      intake_index.reset();
      run_of_intakes = 0;
    } else if (run_of_intakes++ > 0 && !intake_index && app.items.size() >= kRowsWorthAnIndex) {
      intake_index.emplace(app);
    }
    if (hand_off->from_remote) {
      // A request whose client already got 503 "no-answer" is dropped, so that failure was real;
      // taking it first makes the service wait for this answer instead.
      if (hand_off->answer && hand_off->answer->take()) {
        std::optional<AnswerOnceSaved> once_saved;
        auto answer = remote_answer(app, std::move(hand_off->request), &once_saved);
        if (once_saved)
          answer_after_save(app, std::move(*hand_off->answer), std::move(once_saved->text), std::move(once_saved->on_failure));
        else
          std::move(*hand_off->answer).send(std::move(answer));
      }
      continue;
    }
    const bool wants_answer = hand_off->answer.has_value();
    if (wants_answer && !ipc::is_automation(hand_off->request)) {
      // One whose sender already gave up was reported as not taken, so it is not taken.
      if (!hand_off->answer->take()) continue;
      const std::uint64_t first = app.next_id;
      auto refusal = intake_links(app, std::move(hand_off->request), HandOffOrigin::outside);
      if (refusal) {
        std::move(*hand_off->answer).send("refused: " + *refusal);
        continue;
      }
      for (std::uint64_t id = first; id < app.next_id; ++id) added.push_back(id);
      taken.push_back(std::move(*hand_off->answer));
      continue;
    }
    // An automation request whose client already heard "timeout" is not carried out: that failure
    // was real, and the client may ask again.
    if (wants_answer && !hand_off->answer->take()) continue;
    std::optional<AnswerOnceSaved> once_saved;
    // A long list's answer takes a while to make: its caller sees that the work goes on.
    const auto working = [&hand_off] {
      if (hand_off->answer) hand_off->answer->working();
    };
    auto answer =
        handle_request(app, std::move(hand_off->request), wants_answer, false, wants_answer ? &once_saved : nullptr, working);
    if (once_saved)
      answer_after_save(app, std::move(*hand_off->answer), std::move(once_saved->text), std::move(once_saved->on_failure));
    else if (wants_answer && answer)
      std::move(*hand_off->answer).send(std::move(*answer));
  }
  intake_index.reset();
  auto starts = std::move(*app.held_starts);
  app.held_starts.reset();
  if (!taken.empty()) {
    // The new rows alone go to disk now; the list itself is saved on its usual cadence.
    // One that only opened a window (the file-information window, a screen) added nothing.
    if (added.empty() || record_added(app, added)) {
      for (auto& answer : taken) std::move(answer).send("ok");
    } else if (auto saved = save_list_at_once(app); !saved) {
      // Not on disk, so not taken: the new downloads leave the list before anything of theirs
      // starts, and their senders learn why.
      const auto dropped = [&](std::uint64_t id) {
        return std::find(added.begin(), added.end(), id) != added.end() && find_entry(app, id) == nullptr;
      };
      std::erase_if(app.items, [&](const ListEntry& e) {
        const bool goes = !e.job && std::find(added.begin(), added.end(), e.item.id) != added.end();
        if (goes) note_row_gone(app, e.item.id);
        return goes;
      });
      for (auto& queue : app.queues) std::erase_if(queue.items, dropped);
      std::erase_if(starts, [&](const auto& start) { return find_entry(app, start.first) == nullptr; });
      for (auto& answer : taken) std::move(answer).send("refused: the download list can't be saved: " + saved.error());
    } else {
      for (auto& answer : taken) std::move(answer).send("ok");
    }
  }
  if (!starts.empty()) {
    // Each start asks which targets the other rows hold: through the run's index, not a walk of
    // a long list for each.
    const HeldTargetsIndexed indexed(app);
    for (const auto& [id, open_window] : starts) start_download(app, id, open_window);
  }
  app.held_targets_free.clear();
  return handled;
}

}  // namespace app
