#include "app/limits/speed_limits.h"
#include "app/slots/window_slots.h"
#include "app/torrent/torrent_share.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include <asio/post.hpp>

#include "app/actions/sliced_commands.h"
#include "app/jobs/jobs.h"
#include "app/limits/download_quota.h"
#include "app/limits/quota_file.h"
#include "core/runtime.h"
#include "engine/transfer/limiter.h"
#include "platform/user_idle.h"

namespace app {

namespace {

constexpr std::uint64_t kMiB = 1'048'576;

// The held-back downloads start again in the order they were held, a slice per step as a Resume
// of several does (one reached while the limit is reached again waits again); until its slice a
// download shows it waits.
void resume_held_back(App& app) {
  app.limit_reached = false;
  const HeldBack held = std::exchange(app.held_back, {});
  if (!held.empty())
    start_sliced(app, SlicedCommand{.kind = SlicedCommand::Kind::resume, .ids = {held.begin(), held.end()}});
  app.dirty = true;
}

double smoothed(double old, double rate, double dt) { return old + (rate - old) * (1.0 - std::exp(-0.5 * dt)); }

constexpr auto kIdleAskEvery = std::chrono::seconds(10);

// Asks for the user's idleness again when due; the answer lands in the slot for a later frame.
void follow_user_idle(App& app) {
  if (!app.settings.global_limit_on || !app.settings.global_only_active) return;
  const auto slot = app.user_idle;
  const auto now = app.clocks.steady();
  std::function<std::optional<bool>()> read;
  {
    const std::lock_guard guard(slot->lock);
    if (slot->asked_at && now - *slot->asked_at < kIdleAskEvery) return;
    slot->asked_at = now;
    read = slot->read ? slot->read : [] { return platform::user_idle(); };
  }
  auto ask = [slot, read = std::move(read)] {
    const auto idle = read();
    const std::lock_guard guard(slot->lock);
    slot->idle = idle;
  };
  if (app.runtime != nullptr)
    asio::post(app.runtime->blocking_executor(), std::move(ask));
  else
    ask();
}

void count_and_enforce_quota(App& app);

}  // namespace

bool held_by_limit(const App& app, std::uint64_t id) { return app.limit_reached && app.held_back.contains(id); }

std::vector<std::uint64_t> let_go_held_back(App& app, std::span<const std::uint64_t> ids) {
  std::vector<std::uint64_t> gone;
  for (const std::uint64_t id : ids) {
    if (!app.held_back.erase(id)) continue;
    gone.push_back(id);
    if (auto* entry = find_entry(app, id); entry != nullptr && !entry->job &&
                                           entry->item.status == store::DownloadStatus::queued) {
      entry->item.status = store::DownloadStatus::stopped;
      app.dirty = true;
    }
  }
  return gone;
}

double smoothed_speed(double old, double rate, double dt) { return smoothed(old, rate, dt); }

bool global_limit_applies(const App& app) {
  if (!app.settings.global_limit_on) return false;
  if (!app.settings.global_only_active) return true;
  const std::lock_guard guard(app.user_idle->lock);
  return app.user_idle->idle != true;
}

namespace {

void count_and_enforce_quota(App& app) {
  auto& quota = app.quota;
  const auto now = app.clocks.steady();
  std::uint64_t gained = 0;
  // Only downloads with a job gain bytes; one whose job has ended is counted a last time.
  if (quota.watching || app.jobs_may_run) {
    const auto count = [&](ListEntry& entry) {
      if (!entry.job && !entry.quota_seen) return;
      const auto bytes = entry.item.downloaded;
      if (entry.quota_seen && bytes > *entry.quota_seen) gained += bytes - *entry.quota_seen;
      if (entry.job) {
        entry.quota_seen = bytes;
        quota.seen_ids.insert(entry.item.id);
      } else {
        entry.quota_seen.reset();
        quota.seen_ids.erase(entry.item.id);
      }
    };
    if (app.jobs_may_run && app.job_ids.empty() && app.turn_line.waiting.empty()) {
      // A job the running set does not name (attached without start_download): the whole list.
      quota.seen_ids.clear();
      for (auto& entry : app.items) count(entry);
    } else {
      // Those counted before (a job that ended is counted a last time) and those running.
      std::vector<std::uint64_t> ids(quota.seen_ids.begin(), quota.seen_ids.end());
      for (const auto id : app.job_ids)
        if (!quota.seen_ids.contains(id)) ids.push_back(id);
      for (const auto id : ids) {
        if (auto* entry = find_entry(app, id))
          count(*entry);
        else
          quota.seen_ids.erase(id);
      }
    }
    quota.watching = !quota.seen_ids.empty();
  }
  if (gained > 0) {
    if (!quota.buckets.empty() && now - quota.buckets.back().first < std::chrono::seconds(1))
      quota.buckets.back().second += gained;
    else
      quota.buckets.emplace_back(now, gained);
  }

  if (!app.settings.limits_on) {
    if (app.limit_reached) resume_held_back(app);
    return;
  }
  const auto window = std::chrono::hours(std::max<std::uint32_t>(app.settings.limits_hours, 1));
  const auto limit = std::uint64_t{std::max<std::uint32_t>(app.settings.limits_mb, 1)} * kMiB;
  const std::uint64_t used = quota::bytes_in_window(quota, now, window);

  if (used >= limit && !app.limit_reached) {
    app.limit_reached = true;
    for (auto& entry : app.items) {
      if (!entry.job) continue;
      stop_job(entry);
      app.held_back.push_back(entry.item.id);
    }
    for (const auto id : app.held_back)
      if (auto* entry = find_entry(app, id)) entry->item.status = store::DownloadStatus::queued;
    if (app.settings.limits_warn) {
      // The moment the used amount falls below the limit again, as a wall-clock time.
      const auto wait = quota::wait_until_below(quota, now, limit, window);
      app.slots->limit_notice = LimitNotice{
          .mb = app.settings.limits_mb,
          .hours = app.settings.limits_hours,
          .resume_at = app.clocks.wall() + std::chrono::duration_cast<std::chrono::system_clock::duration>(wait)};
    }
    app.dirty = true;
  } else if (used < limit && app.limit_reached) {
    resume_held_back(app);
  }
}

}  // namespace

void apply_quota(App& app) {
  count_and_enforce_quota(app);
  keep_quota(app);
}

void apply_global_limit(App& app) {
  follow_user_idle(app);
  torrents::share_global_limit(app);
  if (!app.engine_limiter) return;
  const auto now = app.clocks.steady();
  const bool active = global_limit_applies(app);
  const double limit = static_cast<double>(std::max<std::uint64_t>(app.settings.global_limit_kb, 1) * 1024);

  auto& engine = app.engine_speed;
  const auto total = app.engine_limiter->total();
  if (engine.sampled_at) {
    const double dt = std::chrono::duration<double>(now - *engine.sampled_at).count();
    if (dt > 0) {
      const bool any_engine_job = app.running_jobs > 0;
      const double gained = total > engine.last_total ? static_cast<double>(total - engine.last_total) : 0.0;
      engine.bytes_per_second = any_engine_job ? smoothed(engine.bytes_per_second, gained / dt, dt) : 0.0;
      engine.sampled_at = now;
      engine.last_total = total;
    }
  } else {
    engine.sampled_at = now;
    engine.last_total = total;
  }

  if (active) {
    // No torrent session yet: its speed is 0, so the engine may take the whole limit.
    const double half = limit / 2;
    const double torrent_speed = app.torrent_speed.bytes_per_second;
    double share = torrent_speed < 0.85 * half ? std::max(limit - torrent_speed, half) : half;
    share = std::max(share, 1024.0);
    const auto rate = static_cast<std::uint64_t>(share);
    if (app.engine_limiter->rate() != rate) app.engine_limiter->set_rate(rate);
  } else if (app.engine_limiter->is_limited()) {
    app.engine_limiter->set_rate(std::nullopt);
  }
}

}  // namespace app
