/*
 * Builds plain lists for the link grabber by copying text out of the caller's views, so the
 * results stay valid after the sources are gone.
 */
#include "windows/grabber/grabber_rows.h"

namespace grabber {

std::vector<std::string> chosen_names(std::span<const ChosenEntry> chosen, std::span<const std::string> page_names,
                                      std::span<const std::string> link_names) {
  std::vector<std::string> names;
  names.reserve(chosen.size());
  for (const ChosenEntry& entry : chosen) {
    const auto list = entry.from == ChosenFrom::page ? page_names : link_names;
    // Order and duplicates are kept, so the result is shorter than `chosen` when an index is out
    // of range.
    if (entry.index < list.size()) names.push_back(list[entry.index]);
  }
  return names;
}

std::vector<LinkRow> link_rows(std::span<const std::pair<std::string_view, std::string_view>> links) {
  std::vector<LinkRow> rows;
  rows.reserve(links.size());
  // The referer is set even for an empty page, giving an empty string rather than no value.
  for (const auto& [address, page] : links) rows.push_back(LinkRow{.address = std::string(address), .referer = std::string(page)});
  return rows;
}

}  // namespace grabber
