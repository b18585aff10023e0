/*
 * Builds the intake's rows from plain input, one row per link or sample entry and in the same
 * order, working only on its arguments.
 */
#include "windows/intake/intake_rows.h"

#include "core/url.h"
#include "engine/files/naming_disposition.h"

namespace intake {

std::vector<LinkRow> link_rows(std::span<const std::string> links, const LinkBatch& batch) {
  std::vector<LinkRow> rows;
  rows.reserve(links.size());
  for (const std::string& link : links) {
    // A link that can't be parsed still gets its row, with its text as address and an empty name,
    // so row i stays link i.
    const auto address = url::Url::parse(link);
    rows.push_back(LinkRow{.address = link,
                           .page = batch.page,
                           .name = address ? naming::name_from_url(std::nullopt, *address) : std::string(),
                           .user_agent = batch.user_agent,
                           .is_private = batch.is_private});
  }
  return rows;
}

// The number is appended directly and counts from 1: "v=" gives "v=1" for the first entry. No
// entries give no rows.
std::vector<PlaylistRow> sample_playlist_rows(std::span<const SampleEntry> entries, std::string_view watch_address) {
  std::vector<PlaylistRow> rows;
  rows.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    rows.push_back(PlaylistRow{.address = std::string(watch_address) + std::to_string(i + 1),
                               .title = entries[i].title,
                               .duration = entries[i].duration,
                               .unavailable = entries[i].unavailable});
  return rows;
}

}  // namespace intake
