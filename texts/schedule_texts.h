#pragma once
// The scheduler's texts in the UI language: the default name of a new queue and the note that says
// when the computer will be woken. UI thread (the current language and regional choice are read).

#include <cstdint>
#include <string>

#include "texts/regional.h"

namespace scheduler {

// "Queue # {n}" translated, with n in the UI language's integer format.
[[nodiscard]] std::string numbered_queue_name(std::uint64_t n);

}  // namespace scheduler

namespace wake {

// "The computer will be woken on {date} at {time}" translated, the date and the time in the
// regional formats, each kept left to right between U+2066 and U+2069.
[[nodiscard]] std::string wake_note_text(const regional::DateTime& when);

}  // namespace wake
