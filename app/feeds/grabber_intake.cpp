/*
 * Brings link records into the grabber's state and moves its waiting work along once per frame.
 * Small batches are added at once, while larger ones go through the state's queue in slices.
 * Online checks run as tasks that write to shared slots, and a later frame collects what they
 * found.
 */
#include "app/feeds/grabber_intake.h"
#include "app/slots/window_slots.h"

#include "app/exchange/link_list.h"
#include "app/intake/request_setup.h"
#include "app/step/logic_step.h"
#include "texts/ui_language.h"
#include "core/runtime.h"
#include "feeds/grabber/grabber_model.h"
#include "feeds/grabber/link_checks.h"

namespace app {

grabber::GrabberState new_grabber_state(const App& app) {
  grabber::GrabberState state;
  state.base_folder = app.default_folder;
  state.category_dirs = app.settings.category_dirs;
  state.hide_web_pages = app.settings.grabber_hide_pages;
  state.delete_default = app.settings.extract_delete;
  state.translate = [](std::string_view english) { return std::string(i18n::tr(english)); };
  return state;
}

std::unordered_set<std::string> listed_addresses(const App& app) {
  std::unordered_set<std::string> out;
  for (const ListEntry& entry : app.items) {
    if (!entry.item.url.empty()) out.insert(entry.item.url.href());
  }
  return out;
}

std::vector<grabber::LinkRecord> link_records(std::string_view text) {
  std::vector<grabber::LinkRecord> records;
  for (transfer::LinkEntry& entry : transfer::read_link_list(text)) {
    records.push_back(grabber::LinkRecord{.address = std::move(entry.address),
                                          .referer = std::move(entry.referer),
                                          .cookie = std::move(entry.cookie),
                                          .user_agent = std::move(entry.user_agent)});
  }
  return records;
}

void add_pasted_links(grabber::GrabberState& state, std::string_view text) {
  grabber::add_links(state, link_records(text), i18n::tr("Pasted"), {});
}

void open_grabber_with(App& app, std::string_view source, const std::vector<grabber::LinkRecord>& records) {
  // A grabber that is already open keeps its state, so the new records join the links it holds.
  if (!app.slots->grabber) app.slots->grabber = new_grabber_state(app);
  grabber::GrabberState& state = *app.slots->grabber;
  // A small batch also queues while others wait, so it can't overtake them. With nothing waiting,
  // 2000 records are added directly; 2001 are queued, the first 2000 added by the step below and
  // the last one in the next frame.
  if (records.size() <= kLinksPerFrame && state.queued.empty()) {
    grabber::add_links(state, records, source, listed_addresses(app));
    return;
  }
  // A large batch (a browser's whole page, a long drop) would hold the window for seconds.
  grabber::queue_links(state, records, source, listed_addresses(app));
  (void)step_queued_links(app, state);
}

bool step_queued_links(App& app, grabber::GrabberState& state) {
  if (state.queued.empty()) return false;
  const bool more = grabber::add_queued_links(state, kLinksPerFrame);
  // Asked for after the last slice too, so the links just added get drawn.
  request_repaint(app, std::chrono::milliseconds(0));
  return more;
}

bool step_link_checks(App& app, grabber::GrabberState& state) {
  // Runs even when checking is switched off, so checks already started still deliver their
  // results.
  bool checking = grabber::apply_check_results(state);
  if (app.settings.grabber_check && app.runtime) {
    const RequestContext context{.settings = &app.settings,
                                 .adapter = app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{},
                                 .limiter = {},
                                 .hosts = app.hosts_table};
    for (grabber::CheckJob& job : grabber::next_checks(state)) {
      ipc::LaunchRequest hand_off;
      hand_off.referer = job.record.referer;
      hand_off.cookies = job.record.cookie;
      hand_off.user_agent = job.record.user_agent;
      RequestSetup setup = request_setup(context, job.address, std::nullopt, hand_off);
      // Shared by the state and the task, so the task can still write its result after the grabber
      // has been closed.
      auto slot = std::make_shared<grabber::ResultSlot>();
      // Registers the slot before the task can fill it, and reads job.link before the job is moved
      // away.
      grabber::start_check(state, job.link, slot);
      auto task = rt::spawn(*app.runtime, grabber::run_check(*app.runtime, std::move(setup.options), std::move(job), slot));
      (void)task;  // ends with its result in the slot
      checking = true;
    }
  }
  // The checks are given no wake callback, so this timed repaint is what gets their results
  // collected.
  if (checking) request_repaint(app, std::chrono::milliseconds(250));
  return checking;
}

}  // namespace app
