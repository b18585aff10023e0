/*
 * Runs once per frame on the UI thread and carries what the torrent session reports into the
 * download list. A frame hands over settings, turns finished actions into log lines, then walks
 * the list to add uploaded bytes and seeding time, apply the sharing limits and settle ended piece
 * checks. Last it decides whether the session has been idle long enough to stop. `Upkeep` is the
 * memory between frames; forgetting, pausing and stopping go through `state.post`, so the frame
 * does not wait for them.
 */
#include "app/torrent/torrent_upkeep.h"
#include "app/slots/window_slots.h"

#include "app/jobs/jobs.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "app/torrent/blocklist_refresh.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrent_sharing.h"
#include "app/torrent/torrents_state.h"
#include "core/decimal_number.h"
#include "core/white_space.h"
#include "i18n/placeholders.h"
#include "process/process_values.h"

#include <fmt/format.h>

#include <cstdlib>
#include <set>

namespace torrents {
namespace {

using namespace std::chrono_literals;

std::string plural_trackers(std::size_t n) {
  return fmt::format(fmt::runtime(i18n::tr(n == 1 ? "{} tracker added" : "{} trackers added")), n);
}

// Only the first entry with the result's hash gets the line; a result whose torrent has left the
// list is dropped without a word.
void log_result(app::App& app, const JobResult& result) {
  for (auto& entry : app.items) {
    if (!entry.item.torrent || entry.item.torrent->hash != result.hash) continue;
    auto& upkeep = *app.torrent_upkeep;
    std::string line;
    using Kind = JobResult::Kind;
    switch (result.kind) {
      case Kind::Recheck:
        line = result.ok ? std::string(i18n::tr("Checking every piece again"))
                         : fmt::format(fmt::runtime(i18n::tr("Recheck failed: {}")), result.error);
        // True asks `handle_torrent_results` for a "Checked: ..." line once the check has ended.
        if (result.ok) upkeep.checking[result.hash] = true;
        break;
      case Kind::Reannounce:
        line = result.ok ? std::string(i18n::tr("Asked the trackers for peers again"))
                         : fmt::format(fmt::runtime(i18n::tr("Reannounce failed: {}")), result.error);
        break;
      case Kind::AddTrackers:
        line = !result.ok ? fmt::format(fmt::runtime(i18n::tr("The trackers could not be added: {}")), result.error)
               : result.added == 0 ? std::string(i18n::tr("No tracker added: it has them already"))
                                   : plural_trackers(result.added);
        break;
      case Kind::ChooseFiles:
        if (result.ok) {
          // False settles the check without a line: the frame loop still takes over the new size
          // and byte count, and `line` stays empty here.
          upkeep.checking[result.hash] = false;
        } else {
          line = fmt::format(fmt::runtime(i18n::tr("The files could not be chosen: {}")), result.error);
        }
        break;
    }
    if (!line.empty()) {
      app::push_shown_message(app, entry.item, std::move(line));
      app.dirty = true;
    }
    return;
  }
}

// For a session whose listening port another program holds: the log of each torrent download
// that runs in it says so once and names the port taken instead, those that start later too (their
// rows show the note while they run, and the log is what stays of it).
void tell_taken_port(app::App& app, torrent::TorrentSession& session) {
  auto& upkeep = *app.torrent_upkeep;
  if (upkeep.port_told != &session) {
    const auto taken = session.port_in_use();
    const std::uint16_t now = session.port();
    // Returning before `port_told` is set means a session whose port still reads 0 is asked again
    // next frame.
    if (!taken || now == 0 || now == *taken) {
      upkeep.port_note.clear();  // a session of its own, on the port asked for
      return;
    }
    upkeep.port_told = &session;
    upkeep.port_told_ids.clear();
    upkeep.port_note = intl::fill_placeholders(
        i18n::tr("Port {port} is in use by another program; torrents listen on port {other} instead"),
        {{"port", std::to_string(*taken)}, {"other", std::to_string(now)}});
  }
  if (upkeep.port_note.empty()) return;
  for (auto& entry : app.items) {
    // The insert stands last so that an id is marked as told only once its torrent has a job; a
    // download started later still gets its line then.
    if (!entry.item.torrent || !entry.job || !upkeep.port_told_ids.insert(entry.item.id).second) continue;
    app::push_shown_message(app, entry.item, upkeep.port_note);
    app.dirty = true;
  }
}

}  // namespace

std::chrono::seconds idle_stop_time() {
  constexpr std::chrono::seconds kIdleStop{60};
  if (!process::test_driver()) return kIdleStop;
  const char* text = std::getenv("VORQ_TEST_TORRENT_IDLE_SECS");
  const auto seconds = text != nullptr ? decimal::read_unsigned(text, 3600) : std::nullopt;
  // Unset, unreadable or 0 falls back to 60 s. A 0 let through would end the idle wait in the very
  // frame it began.
  return seconds && *seconds > 0 ? std::chrono::seconds(*seconds) : kIdleStop;
}

void handle_torrent_results(app::App& app) {
  if (!app.torrents) {
    // A download becomes a torrent only as it is added (a new id) or loaded with the list.
    const std::pair seen{app.next_id, app.items.size()};
    // The same next id and the same list size as at the last fruitless look mean nothing was
    // added, so the frame costs one comparison.
    if (app.no_torrents_seen == seen) return;
    // Downloads added since the last look have the ids from the next id seen then on: only those
    // are looked up, so that a step per hand-off does not walk the whole list. A list that grew
    // by more than it was given ids (rows put back) is walked whole.
    const auto torrent_at = [&app](std::uint64_t id) {
      const auto* entry = app::find_entry(app, id);
      return entry != nullptr && entry->item.torrent;
    };
    bool any_torrent = false;
    // With {10, 5} remembered and {12, 7} now, only ids 10 and 11 are looked up. {12, 8} is one
    // row more than the two new ids explain, so the list is walked. The first comparison keeps the
    // subtraction from wrapping, the second avoids looking up more ids than there are rows.
    if (const auto& last = app.no_torrents_seen;
        last && last->first <= seen.first && seen.first - last->first <= seen.second &&
        seen.second <= last->second + (seen.first - last->first)) {
      for (auto id = last->first; id < seen.first && !any_torrent; ++id) any_torrent = torrent_at(id);
    } else {
      any_torrent =
          std::any_of(app.items.begin(), app.items.end(), [](const app::ListEntry& e) { return e.item.torrent; });
    }
    if (!any_torrent) {
      app.no_torrents_seen = seen;
      return;
    }
  }
  // Must come first: `app.torrents` may still be null up to here and is dereferenced right after.
  hand_session_config(app);
  auto& state = *app.torrents;
  auto& upkeep = *app.torrent_upkeep;
  const auto& s = app.settings;
  // A stored 0 becomes 1 KB, so the rate handed over is never 0; 50 gives 51200 bytes. Calling
  // this each frame is cheap, as an unchanged pair returns early.
  state.set_upload_limit(s.torrent_upload_on, std::max<std::uint64_t>(s.torrent_upload_kb, 1) * 1024);
  for (const auto& result : state.take_results()) log_result(app, result);
  for (const auto& file : state.take_undeleted()) {
    app.slots->queued_notices.push_back(app::Notice{
        .title = std::string(i18n::tr("Delete")),
        .text = intl::fill_placeholders(i18n::tr("{file} could not be deleted from the disk: {error}"),
                                        {{"file", intl::isolate_first_strong(file.path.string())}, {"error", file.error}})});
  }
  follow_keep_sharing(app);

  const auto now = app.clocks.steady();
  if (!upkeep.shared_at) upkeep.shared_at = now;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - *upkeep.shared_at);
  // The mark moves by whole seconds only, so fractions carry over: 2.7 s after the mark counts 2
  // and leaves 0.7 for later. Setting it to `now` would lose them. It moves without a session too,
  // so that time is never counted as seeding.
  if (secs.count() > 0) *upkeep.shared_at += secs;
  const auto elapsed = static_cast<std::uint64_t>(std::max<std::int64_t>(secs.count(), 0));

  // Null also while a start holds the slot. The posted tasks below copy this pointer, which keeps
  // the session alive until they have run.
  const auto session = state.running();
  bool counters_changed = false;
  bool checking_any = false;
  bool any_job = false;
  bool any_complete = false;
  if (session) {
    tell_taken_port(app, *session);
    const auto policy = seeding_policy(app);
    std::set<std::string> seen;
    // Rebuilt each frame, so a check that ended or gained a job drops out by itself.
    upkeep.disk_checks.clear();
    for (auto& entry : app.items) {
      auto& item = entry.item;
      if (!item.torrent) continue;
      any_job = any_job || entry.job.has_value();
      any_complete = any_complete || item.status == store::DownloadStatus::complete;
      auto& spec = *item.torrent;
      // Noted before the status is asked: a listed torrent the session does not hold right now
      // keeps its `uploaded_seen` entry.
      seen.insert(spec.hash);
      const auto status = session->status(spec.hash);
      if (!status) continue;
      const bool checking = status->phase == torrent::TorrentPhase::Checking;
      checking_any = checking_any || checking;
      if (checking && !entry.job)
        upkeep.disk_checks[spec.hash] = {status->checking.value_or(status->downloaded), status->size};
      auto& last = upkeep.uploaded_seen[spec.hash];
      // A count below the last one is taken as started again from zero. From 500 to 700 adds 200;
      // from 500 to 40 adds 40.
      const auto gained = status->uploaded >= last ? status->uploaded - last : status->uploaded;
      if (gained != 0) {
        spec.uploaded += gained;
        counters_changed = true;
      }
      last = status->uploaded;
      const bool seeding = status->phase == torrent::TorrentPhase::Finished;
      if (seeding && elapsed != 0) {
        spec.seeded_secs += elapsed;
        counters_changed = true;
      }
      if (seeding && !upkeep.stopping.contains(spec.hash)) {
        // Uploading 6 GB of a 4 GB torrent is a ratio of 1.5, which meets a limit of 1.5. Size 0
        // is left out because it would divide by zero.
        const bool ratio_hit = policy.stop_ratio && status->size != 0 &&
                               static_cast<double>(spec.uploaded) / static_cast<double>(status->size) >= *policy.stop_ratio;
        // Looked at only when the ratio was not hit, so the log line names a single reason.
        const bool time_hit = !ratio_hit && policy.stop_secs && spec.seeded_secs >= *policy.stop_secs;
        if (ratio_hit || time_hit) {
          // Asked once: the next frames see the torrent leave the session.
          upkeep.stopping.insert(spec.hash);
          state.post([session, hash = spec.hash] { (void)session->forget(hash, false); });
          app::push_shown_message(
              app, item,
              ratio_hit ? fmt::format(fmt::runtime(i18n::tr("Sharing stopped: the share ratio reached {}")),
                                      i18n::format_decimal(static_cast<double>(spec.uploaded) / static_cast<double>(status->size), 2))
                        : fmt::format(fmt::runtime(i18n::tr("Sharing stopped after sharing for {}")),
                                      i18n::format_duration(static_cast<double>(spec.seeded_secs))));
          app.dirty = true;
        }
      }
      if (!entry.job) {
        (void)session->set_limits(spec.hash, false, 0, spec.upload_limit.has_value(), spec.upload_limit.value_or(0));
      }
      if (const auto check = upkeep.checking.find(spec.hash); check != upkeep.checking.end() && !checking) {
        // Copied first, since erasing invalidates `check`.
        const bool report = check->second;
        upkeep.checking.erase(check);
        if (report) {
          app::push_shown_message(app, item,
                                  fmt::format(fmt::runtime(i18n::tr("Checked: {} of {} there")), i18n::format_size(status->downloaded),
                                        i18n::format_size(status->size)));
        }
        // While a job runs, the entry's size, progress and status are left alone here.
        if (!entry.job) {
          item.downloaded = status->downloaded;
          item.size = status->size;
          // Without the size test, a torrent of unknown size (0 of 0 bytes) would count as
          // complete.
          if (status->size != 0 && status->downloaded >= status->size) {
            item.status = store::DownloadStatus::complete;
            // A complete torrent that the sharing policy does not list as active leaves the
            // session after a reported recheck, files kept. After a choice of files it stays.
            if (report && !policy.active.contains(spec.hash)) {
              state.post([session, hash = spec.hash] { (void)session->forget(hash, false); });
            }
          } else if (item.status == store::DownloadStatus::complete) {
            // A finished download that now lacks bytes, say 90 of 100, is no longer complete; it
            // is stopped and paused in the session.
            item.status = store::DownloadStatus::stopped;
            state.post([session, hash = spec.hash] { (void)session->pause(hash); });
          }
        }
        app.dirty = true;
      }
    }
    // Torrents gone from the list lose their last count, so one added again is not measured
    // against it.
    std::erase_if(upkeep.uploaded_seen, [&](const auto& pair) { return !seen.contains(pair.first); });
    // Once the session has let the torrent go the mark is lifted, so a later round of sharing can
    // be stopped again.
    std::erase_if(upkeep.stopping, [&](const std::string& hash) { return !session->has_torrent(hash); });
    // Seeding time changes about once a second; the gap keeps counters alone from marking the app
    // dirty that often. The first change does so at once.
    if (counters_changed && (!upkeep.counters_saved_at || now - *upkeep.counters_saved_at > 9s)) {
      upkeep.counters_saved_at = now;
      app.dirty = true;
    }
  } else {
    // With no session to report their end, the checks waited for are dropped without a log line.
    upkeep.checking.clear();
    upkeep.disk_checks.clear();
    for (const auto& entry : app.items) any_job = any_job || (entry.item.torrent && entry.job.has_value());
  }

  if (!white_space::is_blank(s.torrent_blocklist)) refresh_blocklist_if_needed(app, s.torrent_blocklist);

  // An idle session is shut down after a minute (or, with the setting off, only to take a new
  // configuration), never while anything checks, an action on a torrent is on its way or the add
  // window is open.
  const bool any_pending = std::any_of(app.items.begin(), app.items.end(), [&](const app::ListEntry& entry) {
    return entry.item.torrent && state.is_pending(entry.item.torrent->hash);
  });
  if (!session || checking_any || !upkeep.checking.empty() || any_pending) {
    upkeep.idle_since.reset();
    return;
  }
  if ((s.torrent_keep_sharing && any_complete) || app.slots->torrent_add_dialog || any_job) {
    upkeep.idle_since.reset();
    return;
  }
  // Only an unbroken idle stretch counts, as the returns above reset the clock. Idle from second
  // 100 with the 60 s limit, the stop is asked at 160.
  if (!upkeep.idle_since) upkeep.idle_since = now;
  if (now - *upkeep.idle_since >= upkeep.idle_stop) {
    // Cleared before posting so the stop is asked once per stretch. If `stop_session` keeps the
    // session because its configuration is still the wanted one, the next request comes a full
    // wait later.
    upkeep.idle_since.reset();
    state.post([torrents = app.torrents, always = s.torrent_stop_idle] { torrents->stop_session(always); });
  }
}

}  // namespace torrents
