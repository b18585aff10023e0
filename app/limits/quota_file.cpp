/*
 * Carries the download limit's state across restarts through a small JSON file. While the program
 * runs, keep_quota() decides whether a save is due, takes the state on the calling thread and
 * hands the text to one background task; keep_quota_now() writes directly at the end. The two can
 * meet at the file, so each text has a number and write_numbered() drops those that come too late.
 * restore_quota() must run before either, or the old record could be overwritten unread.
 */
#include "app/limits/quota_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/limits/download_quota.h"
#include "core/log.h"
#include "core/runtime.h"
#include "ipc/safe_save.h"

namespace app {

// The newest text waits here for the background writer; saves are numbered so that an older text
// never replaces a newer one, whichever thread gets to the file first.
struct QuotaFileWriter {
  // Guards `waiting`, `posted` and `next_number`. It is separate from `file_lock` so that handing
  // over a new text never waits for a write to the disk.
  std::mutex lock;
  std::optional<std::pair<std::uint64_t, std::string>> waiting;
  bool posted = false;
  std::uint64_t next_number = 1;
  std::mutex file_lock;
  std::uint64_t written = 0;  // under file_lock
};

namespace {

using SteadyClock = std::chrono::steady_clock;

// Bytes counted since this long ago are kept even when nothing else changed.
constexpr auto kKeepCountsEvery = std::chrono::seconds(30);
// The kept record never grows past about this many entries: neighbouring seconds are merged, each
// merged entry taking the time of its newest second (what it holds leaves the window no earlier
// than it would have).
constexpr std::size_t kKeptEntries = 256;

void write_numbered(QuotaFileWriter& writer, const std::filesystem::path& path, std::uint64_t number,
                    const std::string& text) {
  const std::lock_guard guard(writer.file_lock);
  // If text 8 reached the file first, text 7 is dropped here. The number is checked and the file
  // written under the same lock, so no other writer can come in between.
  if (number < writer.written) return;
  writer.written = number;
  if (auto saved = ipc::write_file_safely(path, text); !saved)
    logging::get("zarodownload::app").warn("the download limit's state could not be kept: {}", saved.error().message);
}

std::chrono::hours quota_window(const App& app) {
  // At least one hour: with a window of zero every bucket would count as expired and be dropped.
  return std::chrono::hours(std::max<std::uint32_t>(app.settings.limits_hours, 1));
}

StoredQuota state_of(App& app) {
  StoredQuota stored;
  stored.reached = app.limit_reached;
  stored.held.assign(app.held_back.begin(), app.held_back.end());
  // Both clocks are read together because steady times mean nothing after a restart: a bucket is
  // stored as wall time less its age. One counted 90 seconds ago at 10:00:00 is kept as 09:58:30.
  const auto now = app.clocks.steady();
  const auto wall = app.clocks.wall();
  (void)quota::bytes_in_window(app.quota, now, quota_window(app));
  const auto& buckets = app.quota.buckets;
  if (buckets.empty()) return stored;
  const auto span = buckets.back().first - buckets.front().first;
  // A span of 24 hours gives steps of 86400 / 256 = 337.5 seconds; a span of 100 seconds would
  // give less than one, so the step is raised to a full second.
  const auto step = std::max<SteadyClock::duration>(span / kKeptEntries, std::chrono::seconds(1));
  const auto seconds_at = [&](SteadyClock::time_point at) {
    const auto at_wall = wall - std::chrono::duration_cast<std::chrono::system_clock::duration>(now - at);
    // To the nearest second: kept and read again at every start, the times do not creep.
    return std::chrono::round<std::chrono::seconds>(at_wall.time_since_epoch()).count();
  };
  auto first = buckets.front().first;
  for (const auto& [at, bytes] : buckets) {
    // Compared with the group's first bucket, not its newest, so a steady run of buckets can't
    // stretch one entry beyond the step.
    if (!stored.used.empty() && at - first < step) {
      stored.used.back().first = seconds_at(at);
      stored.used.back().second += bytes;
      continue;
    }
    first = at;
    stored.used.emplace_back(seconds_at(at), bytes);
  }
  return stored;
}

void note_kept(App& app) {
  // These marks are what keep_quota() compares with to see whether anything changed. The held
  // downloads are marked by their count alone.
  app.quota.kept_reached = app.limit_reached;
  app.quota.kept_held = app.held_back.size();
  app.quota.kept_at = app.clocks.steady();
}

}  // namespace

std::string quota_file_text(const StoredQuota& stored) {
  nlohmann::json used = nlohmann::json::array();
  for (const auto& [seconds, bytes] : stored.used) used.push_back(nlohmann::json::array({seconds, bytes}));
  const nlohmann::json record = {{"reached", stored.reached}, {"held", stored.held}, {"used", used}};
  return record.dump() + "\n";
}

std::optional<StoredQuota> read_quota_text(std::string_view text) {
  // Parsing without exceptions: broken text comes back as a discarded value.
  const auto record = nlohmann::json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object()) return std::nullopt;
  StoredQuota stored;
  // A missing field keeps its default, so "{}" reads as an empty record, but a field of the wrong
  // type rejects the whole text.
  if (const auto it = record.find("reached"); it != record.end()) {
    if (!it->is_boolean()) return std::nullopt;
    stored.reached = it->get<bool>();
  }
  if (const auto it = record.find("held"); it != record.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const auto& id : *it) {
      if (!id.is_number_unsigned()) return std::nullopt;
      stored.held.push_back(id.get<std::uint64_t>());
    }
  }
  if (const auto it = record.find("used"); it != record.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const auto& entry : *it) {
      // The time may be negative, the byte count may not.
      if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer() || !entry[1].is_number_unsigned())
        return std::nullopt;
      stored.used.emplace_back(entry[0].get<std::int64_t>(), entry[1].get<std::uint64_t>());
    }
  }
  // The buckets are filled in this order, and the quota's window drops expired ones from the front
  // only.
  std::ranges::sort(stored.used);
  return stored;
}

std::filesystem::path quota_file_beside(const std::filesystem::path& list_path) {
  return list_path.parent_path() / "quota.json";
}

void restore_quota(App& app) {
  if (!app.quota.file) return;
  std::ifstream in(*app.quota.file, std::ios::binary);
  if (!in) return;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto stored = read_quota_text(text);
  if (!stored) {
    logging::get("zarodownload::app")
        .warn("{}: not a record of the download limit; what it held is not restored", app.quota.file->string());
    return;
  }
  const auto now = app.clocks.steady();
  const auto wall = app.clocks.wall();
  for (const auto& [seconds, bytes] : stored->used) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    // A time ahead of the clock (the clock was put back) counts as now.
    const auto age = at < wall ? std::chrono::duration_cast<SteadyClock::duration>(wall - at) : SteadyClock::duration{};
    // An entry stored two hours ago lands two hours before the present steady time. Entries older
    // than the window are added too and go at the next count.
    app.quota.buckets.emplace_back(now - age, bytes);
  }
  // Those still in the list and unfinished wait again, shown as waiting.
  for (const auto id : stored->held) {
    auto* entry = find_entry(app, id);
    if (entry == nullptr || entry->item.status == store::DownloadStatus::complete) continue;
    app.held_back.push_back(id);
    entry->item.status = store::DownloadStatus::queued;
  }
  app.limit_reached = stored->reached;
  // Marks the restored state as kept, so that the next keep_quota() doesn't write back what was
  // just read.
  note_kept(app);
}

void keep_quota(App& app) {
  if (!app.quota.file) return;
  auto& quota = app.quota;
  const bool changed = quota.kept_reached != app.limit_reached || quota.kept_held != app.held_back.size();
  // Counts alone cause a save only when the newest bucket is later than the last one and 30
  // seconds have passed, so an idle program doesn't rewrite the file. Without an earlier save they
  // are due at once.
  const bool counts_due =
      !quota.buckets.empty() && (!quota.kept_at || app.clocks.steady() - *quota.kept_at >= kKeepCountsEvery) &&
      quota.buckets.back().first > quota.kept_at.value_or(SteadyClock::time_point::min());
  if (!changed && !counts_due) return;
  note_kept(app);
  if (!quota.writer) quota.writer = std::make_shared<QuotaFileWriter>();
  // The task shares ownership of the writer and has its own copy of the path, so it needs nothing
  // from the App once posted.
  auto writer = quota.writer;
  std::string text = quota_file_text(state_of(app));
  if (app.runtime == nullptr) {
    const std::uint64_t number = [&] {
      const std::lock_guard guard(writer->lock);
      return writer->next_number++;
    }();
    write_numbered(*writer, *quota.file, number, text);
    return;
  }
  {
    const std::lock_guard guard(writer->lock);
    // Replaces a text still waiting: if 6 and 7 arrive while 5 is being written, 7 is written next
    // and 6 never.
    writer->waiting = std::pair{writer->next_number++, std::move(text)};
    // The posted task is still in its loop and will look at `waiting` again before it ends.
    if (writer->posted) return;
    writer->posted = true;
  }
  asio::post(app.runtime->blocking_executor(), [writer, path = *quota.file] {
    for (;;) {
      std::pair<std::uint64_t, std::string> next;
      {
        const std::lock_guard guard(writer->lock);
        if (!writer->waiting) {
          // Cleared under the same lock that found nothing waiting. A text handed over just after
          // this sees `posted` false and posts a new task, so none is left lying.
          writer->posted = false;
          return;
        }
        next = std::move(*writer->waiting);
        writer->waiting.reset();
      }
      // Written with `lock` released, so new texts can be handed over meanwhile.
      write_numbered(*writer, path, next.first, next.second);
    }
  });
}

void keep_quota_now(App& app) {
  if (!app.quota.file) return;
  if (!app.quota.writer) app.quota.writer = std::make_shared<QuotaFileWriter>();
  auto& writer = *app.quota.writer;
  const std::uint64_t number = [&] {
    const std::lock_guard guard(writer.lock);
    // Takes the waiting text from the background task, as the state written below is newer. A text
    // the task has already picked up has a lower number, so it is either written before this one
    // or dropped.
    writer.waiting.reset();
    return writer.next_number++;
  }();
  note_kept(app);
  const StoredQuota state = state_of(app);
  // A run that never counted anything leaves no file behind (one kept before is emptied).
  std::error_code ec;
  if (state == StoredQuota{} && !std::filesystem::exists(*app.quota.file, ec)) return;
  write_numbered(writer, *app.quota.file, number, quota_file_text(state));
}

}  // namespace app
