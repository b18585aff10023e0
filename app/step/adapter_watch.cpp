/*
 * Turns the adapter choice that the network watcher reports into a comparable state, and stops or
 * restarts downloads when it differs from the last one applied. follow_adapter asks the watcher,
 * keeps the choice in the App and passes the state to apply_adapter_state. That parks the ids of
 * the downloads it stops in app.adapter_paused and starts them from there, often a few steps
 * later, since a stopped job needs time to end.
 */
#include "app/step/adapter_watch.h"

#include <algorithm>

#include "app/jobs/jobs.h"
#include "texts/ui_language.h"
#include "app/torrent/torrents_state.h"
#include "engine/net/adapters.h"
#include "scheduler/netwatch.h"
#include "store/category_model.h"

namespace app {

namespace {

std::vector<std::string> address_texts(const net::ResolvedAdapter& adapter) {
  std::vector<std::string> out;
  if (adapter.ipv4) out.push_back(adapter.ipv4->to_string());
  if (adapter.ipv6) out.push_back(adapter.ipv6->to_string());
  return out;
}

}  // namespace

AdapterState adapter_state_of(const net::AdapterChoice& choice) {
  if (const auto* adapter = choice.adapter())
    return AdapterState{.kind = AdapterState::Kind::connected,
                        .name = adapter->name,
                        .index = adapter->index,
                        .addresses = address_texts(*adapter)};
  if (const auto* name = choice.name_only()) return AdapterState{.kind = AdapterState::Kind::missing, .name = *name};
  // Neither an adapter nor a name: no adapter is chosen, and follow_adapter drops the kept choice.
  return {};
}

void apply_adapter_state(App& app, const AdapterState& state) {
  if (state != app.last_adapter) {
    std::string text;
    if (state.kind == AdapterState::Kind::missing) {
      text = std::string(i18n::tr("Stopped: {adapter} is not connected; it goes on when it is back"));
      // 9 is the length of "{adapter}", braces included.
      text.replace(text.find("{adapter}"), 9, state.name);
    } else {
      text = std::string(i18n::tr("Stopped: the network adapter changed; starting again"));
    }
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(app.clocks.wall().time_since_epoch()).count();
    for (auto& entry : app.items) {
      // Rows without a job are not parked, so a download that was already stopped is not started
      // when the adapter returns.
      if (!entry.job) continue;
      stop_job(entry);
      model::push_history(entry.item.log, now, text);
      // An id can still be parked from an earlier change; keeping it once avoids a second start.
      if (std::find(app.adapter_paused.begin(), app.adapter_paused.end(), entry.item.id) == app.adapter_paused.end())
        app.adapter_paused.push_back(entry.item.id);
    }
    // The torrent session starts again, bound to the new adapter, when next needed.
    if (app.torrents) app.torrents->shut_down_session();
    app.last_adapter = state;
    app.dirty = true;
  }
  // Outside the change check on purpose: ids put back below get another try on the next call,
  // though the state is the same by then.
  if (state.kind != AdapterState::Kind::missing && !app.adapter_paused.empty()) {
    // The list is emptied first, so the loop can put ids back into app.adapter_paused without
    // changing what it walks.
    const auto ids = std::exchange(app.adapter_paused, {});
    for (const auto id : ids) {
      auto* entry = find_entry(app, id);
      if (entry == nullptr) continue;
      if (entry->job) {
        // Still winding down from the stop: try again next step.
        app.adapter_paused.push_back(id);
        continue;
      }
      start_download(app, id, false);
    }
  }
}

void follow_adapter(App& app) {
  auto choice = app.netwatch->current(app.settings.net_adapter, [wake = app.wake] {
    if (wake) wake();
  });
  // Read before the choice is moved from below.
  const auto state = adapter_state_of(choice);
  if (state.kind == AdapterState::Kind::none)
    app.adapter_choice.reset();
  else
    app.adapter_choice = std::make_shared<const net::AdapterChoice>(std::move(choice));
  apply_adapter_state(app, state);
}

}  // namespace app
