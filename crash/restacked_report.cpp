#include "crash/restacked_report.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "crash/report.h"

namespace crash::report {
namespace {

std::string frames_text(const std::vector<Frame>& frames, std::size_t from, std::optional<std::size_t> limit) {
  std::string out;
  write_frames(out, frames, from, limit);
  return out;
}

// Every stack stands between its "-- … --" heading and a blank line; the whole block is replaced,
// so one stack that starts like another is not cut in the middle.
bool replace_blocks(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return false;
  const std::string old_block = " --\n" + from + "\n";
  const std::string new_block = " --\n" + to + "\n";
  bool replaced = false;
  for (std::size_t at = text.find(old_block); at != std::string::npos; at = text.find(old_block, at + new_block.size())) {
    text.replace(at, old_block.size(), new_block);
    replaced = true;
  }
  return replaced;
}

void update_missing_line(std::string& text, const std::vector<std::string>& missing) {
  constexpr std::string_view kPrefix = "\nNo symbols for: ";
  const std::size_t at = text.find(kPrefix);
  if (at == std::string::npos) return;
  const std::size_t end = text.find('\n', at + 1);
  const std::size_t line_end = end == std::string::npos ? text.size() : end;
  if (missing.empty()) {
    text.erase(at, line_end - at);
  } else {
    text.replace(at, line_end - at, fmt::format("{}{}", kPrefix, fmt::join(missing, ", ")));
  }
}

}  // namespace

std::string with_new_stacks(std::string text, const Analysis& first, const Analysis& again) {
  for (const Thread& before : first.threads) {
    const auto after = std::ranges::find(again.threads, before.id, &Thread::id);
    if (after == again.threads.end()) continue;
    // The crashed or frozen thread is written whole (a panic's from its entry), the others cut at 12.
    if (replace_blocks(text, frames_text(before.frames, 0, std::nullopt), frames_text(after->frames, 0, std::nullopt)))
      continue;
    const std::size_t entry_before = panic_entry_index(before.frames);
    if (entry_before != 0 &&
        replace_blocks(text, frames_text(before.frames, entry_before, std::nullopt),
                       frames_text(after->frames, panic_entry_index(after->frames), std::nullopt)))
      continue;
    (void)replace_blocks(text, frames_text(before.frames, 0, 12), frames_text(after->frames, 0, 12));
  }
  update_missing_line(text, again.missing_symbols);
  return text;
}

}  // namespace crash::report
