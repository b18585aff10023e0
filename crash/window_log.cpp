#include "crash/window_log.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "core/log.h"

namespace crash {
namespace {

thread_local std::set<std::string, std::less<>> t_this_frame;
thread_local std::set<std::string, std::less<>> t_last_frame;

}  // namespace

void note_window_shown(std::string_view name) {
  if (!t_this_frame.contains(name)) t_this_frame.emplace(name);
}

std::size_t log_window_changes() {
  if (t_this_frame != t_last_frame) {
    static logging::Logger log = logging::get("zarodownload::crash");
    for (const auto& name : t_this_frame)
      if (!t_last_frame.contains(name)) log.info("window opened: {}", name);
    for (const auto& name : t_last_frame)
      if (!t_this_frame.contains(name)) log.info("window closed: {}", name);
  }
  t_last_frame = std::exchange(t_this_frame, {});
  return t_last_frame.size();
}

std::vector<std::string> window_names() { return {t_last_frame.begin(), t_last_frame.end()}; }

}  // namespace crash
