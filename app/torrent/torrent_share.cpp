/*
 * Splits the global download limit between the engine and the torrent session, one step per call.
 * It first samples the torrents' own speed from the growth of their byte counts, then derives the
 * session's share from the engine's measured speed. The share and the time of its last change
 * persist in the app between calls, and the session is handed the current share on each call while
 * it exists.
 */
#include "app/torrent/torrent_share.h"

#include "app/jobs/running_job.h"
#include "app/limits/speed_limits.h"
#include "app/torrent/torrents_state.h"

#include <algorithm>
#include <cmath>

namespace torrents {
namespace {

using namespace std::chrono_literals;

// The smoothed speed of the torrent downloads that are downloading now; 0 when none is.
void sample_torrent_speed(app::App& app, std::chrono::steady_clock::time_point now) {
  auto& speed = app.torrent_speed;
  std::uint64_t gained = 0;
  bool any = false;
  // Rebuilt on each call, so a download that stops drops out; when it returns, its first sample
  // sets a baseline and adds nothing to the speed.
  std::map<std::uint64_t, std::uint64_t> seen;
  // Without jobs, or without the session every torrent job runs in, no torrent is downloading:
  // the list is not walked (a step a lone hand-off wakes would walk it for nothing).
  if (app.running_jobs > 0 && app.torrents) {
    for (const auto& entry : app.items) {
      if (!entry.job || !entry.job->job || entry.job->job->torrent() == nullptr || !entry.progress) continue;
      if (entry.progress->stage != download::DownloadStage::Downloading) continue;
      any = true;
      const auto bytes = entry.item.downloaded;
      // A count that went down adds nothing; subtracting it unsigned would wrap to a huge gain.
      if (const auto last = speed.last_per_id.find(entry.item.id); last != speed.last_per_id.end() && bytes > last->second) {
        gained += bytes - last->second;
      }
      seen[entry.item.id] = bytes;
    }
  }
  speed.last_per_id = std::move(seen);
  // The first call has no interval to divide by and only records its time.
  if (!speed.sampled_at) {
    speed.sampled_at = now;
    return;
  }
  const double dt = std::chrono::duration<double>(now - *speed.sampled_at).count();
  if (dt <= 0) return;
  speed.sampled_at = now;
  // With no torrent downloading the speed falls to 0 at once instead of fading out through the
  // smoothing.
  speed.bytes_per_second = any ? app::smoothed_speed(speed.bytes_per_second, static_cast<double>(gained) / dt, dt) : 0.0;
}

}  // namespace

void share_global_limit(app::App& app) {
  const auto now = app.clocks.steady();
  sample_torrent_speed(app, now);
  auto& share = app.torrent_share;
  if (!app::global_limit_applies(app)) {
    if (share.on) {
      share.on = false;
      share.changed_at = now;
    }
    if (app.torrents) app.torrents->set_download_limit(false, share.bytes_per_second);
    return;
  }
  const double limit = static_cast<double>(std::max<std::uint64_t>(app.settings.global_limit_kb, 1) * 1024);
  const double half = limit / 2;
  const double engine = app.engine_speed.bytes_per_second;
  // With a limit of 800 KB/s (819200 bytes) half is 409600. An engine at 300000 is under 85% of
  // that, so 519200 is wanted, rounded down to five steps of 102400: 512000. An engine at 350000
  // is over the mark, and the session gets just the half.
  double wanted = engine < 0.85 * half ? std::max(limit - engine, half) : half;
  wanted = std::max(wanted, 1024.0);
  const double step = std::max(std::floor(limit / 8), 1.0);
  // The floor of 1024 holds after rounding too: a limit of 1 KB/s gives the session 1024, not 512.
  wanted = std::max(std::floor(wanted / step) * step, 1024.0);
  const auto rate = static_cast<std::uint64_t>(wanted);
  const bool settled = !share.changed_at || now - *share.changed_at >= 3s;
  // An equal rate leaves the time of change alone, so the wait for a raise counts from the last
  // real change.
  if (!share.on || rate < share.bytes_per_second || (rate > share.bytes_per_second && settled)) {
    share = {.on = true, .bytes_per_second = rate, .changed_at = now};
  }
  if (app.torrents) app.torrents->set_download_limit(true, share.bytes_per_second);
}

}  // namespace torrents
