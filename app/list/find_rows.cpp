/*
 * Walks the shown ids once, starting after the cursor and wrapping round, and returns the first
 * whose item matches. Each item is tested field by field as the request's flags allow, all through
 * one comparison that handles case and whole-string matching.
 */
#include "app/list/find_rows.h"

#include <algorithm>
#include <string_view>

#include "core/lower_case.h"
#include "core/ascii.h"

namespace find {
namespace {

bool field_matches(std::string_view field, std::string_view text, const FindRequest& request) {
  // Declared outside the block because the views are pointed at them and are still read in the
  // return below.
  std::string folded_field, folded_text;
  if (!request.match_case) {
    folded_field = utf8::to_lower(field);
    folded_text = utf8::to_lower(text);
    field = folded_field;
    text = folded_text;
  }
  return request.whole ? field == text : field.find(text) != std::string_view::npos;
}

}  // namespace

// Unlike row_matches, this uses the request's text untrimmed.
bool text_matches(const FindRequest& request, std::string_view candidate) {
  return field_matches(candidate, request.text, request);
}

bool row_matches(const FindRequest& request, const store::Item& item, const std::optional<std::string>& referer) {
  const std::string_view text = ascii::trim(request.text);
  if (text.empty()) return false;
  if (request.file_name && field_matches(item.file_name, text, request)) return true;
  if (request.description && field_matches(item.description, text, request)) return true;
  if (request.addresses) {
    // The host is tried by itself too, since a whole-string match on a site name would fail
    // against the full address.
    if (field_matches(item.url.href(), text, request) || field_matches(item.url.host(), text, request)) return true;
    if (referer && field_matches(*referer, text, request)) return true;
  }
  return false;
}

std::optional<std::uint64_t> search_rows(const FindRequest& request, std::span<const std::uint64_t> shown,
                                         const RowSource& rows, std::optional<std::uint64_t> cursor) {
  if (shown.empty()) return std::nullopt;
  std::size_t start = 0;
  if (cursor) {
    const auto at = std::find(shown.begin(), shown.end(), *cursor);
    // With 4, 7, 9 shown and the cursor on 7, start is 2 and the order is 9, 4, 7. A cursor that
    // is not shown starts at the top.
    if (at != shown.end()) start = static_cast<std::size_t>(at - shown.begin()) + 1;
  }
  for (std::size_t step = 0; step < shown.size(); ++step) {
    const std::uint64_t id = shown[(start + step) % shown.size()];
    const store::Item* item = rows.item(id);
    if (item != nullptr && row_matches(request, *item, rows.referer(id))) return id;
  }
  return std::nullopt;
}

}  // namespace find
