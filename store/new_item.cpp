/*
 * Builds the record a download starts with and checks it against the state file beside its target.
 * new_item combines the caller's values with a file name from file_name_of and the current time
 * from format_timestamp. state_file_matches later uses the dest and url set there to find and
 * compare that state.
 */
#include "store/new_item.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "store/internal/stored_text.h"

namespace model {

std::string format_timestamp(std::chrono::system_clock::time_point when) {
  // "Mar 04 17:05:09 2026" in local time with English month names, whatever the locale: written
  // straight into the text (a stream with its own locale cost more than the rest of an add).
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  // The month index is wrapped into 0 to 11 so the table is never read outside its bounds: -1
  // gives 11, Dec.
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%s %02d %02d:%02d:%02d %d", kMonths[(local.tm_mon % 12 + 12) % 12],
                              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  // snprintf returns the length it wanted, which can exceed the buffer, so it is capped at the 47
  // characters that fit; a negative result gives an empty text.
  return std::string(text, n > 0 ? static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)) : 0);
}

std::string file_name_of(const std::filesystem::path& target) {
  return store::detail::valid_text(target.filename().native());
}

store::Item new_item(std::uint64_t id, url::Url address, std::filesystem::path target, settings::Category category) {
  store::Item item;
  item.id = id;
  item.url = std::move(address);
  // The name must be taken before the next line moves target away.
  item.file_name = file_name_of(target);
  item.dest = std::move(target);
  item.category = category;
  item.status = store::DownloadStatus::queued;
  item.added = format_timestamp(std::chrono::system_clock::now());
  return item;
}

bool state_file_matches(const store::Item& item) {
  auto saved = state::load(state::state_file_path(item.dest));
  // A state that does not load counts as no match; otherwise the full address texts are compared.
  return saved && saved->url.href() == item.url.href();
}

}  // namespace model
