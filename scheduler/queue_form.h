#pragma once
// The Scheduler window's editor record of one queue (texts for the numbers, ticks for the optional
// parts, a date and two times of day) and the conversions between it and the queue. Pure apart
// from today's local date; UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/list_records.h"

namespace scheduler {

struct QueueForm {
  std::string retries_text{};
  std::string open_path{};
  std::string files_text{};
  std::uint8_t turn_off_choice = 0;  // 0 Shut down, 1 Sleep, 2 Hibernate
  store::Day once_date{};
  bool start_on_startup = false;
  bool start_at_on = false;
  bool once_on = false;  // true "Once at", false "Daily"
  std::array<bool, 7> days{};  // Sunday first
  bool stop_at_on = false;
  bool retry_on = false;
  bool open_file_on = false;
  bool hang_up = false;
  bool exit_when_done = false;
  bool turn_off_on = false;
  bool force_close = false;
  bool wake = false;
  store::ClockTime start_time{};
  store::ClockTime stop_time{};
  bool operator==(const QueueForm&) const = default;
};

// `today` is the local date used when the queue has no real once date.
[[nodiscard]] QueueForm form_from_queue(const store::Queue& queue, store::Day today);
[[nodiscard]] QueueForm form_from_queue(const store::Queue& queue);
// Overwrites the queue's files-at-once and schedule; never fails (every text has a fallback).
void form_into_queue(const QueueForm& form, store::Queue& queue);

}  // namespace scheduler
