#pragma once
// The search behind Find and Find next: the first shown download after the focused row (going
// round, the focused row last) whose chosen fields hold the text. Pure.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/list_records.h"

namespace find {

// The find window's result, kept as the last search for Find next.
struct FindRequest {
  std::string text;
  bool file_name = true;     // "File name or part of the name"
  bool description = false;  // "Description or part of the description"
  bool addresses = false;    // "Site name/Download link/Parent web page/Referer"
  bool match_case = false;   // "Match case"
  bool whole = false;        // "Match whole string only"
  bool operator==(const FindRequest&) const = default;
};

// Gives the download of an id (nullptr when none) and the referrer it was handed over with.
struct RowSource {
  std::function<const store::Item*(std::uint64_t)> item;
  std::function<std::optional<std::string>(std::uint64_t)> referer;
};

// Whether `candidate` holds the request's text (equals it, with "Match whole string only"); both
// are lower-cased first without "Match case". An empty text is held by every candidate.
[[nodiscard]] bool text_matches(const FindRequest& request, std::string_view candidate);

// The text is trimmed of white space; an empty text matches nothing.
[[nodiscard]] bool row_matches(const FindRequest& request, const store::Item& item,
                               const std::optional<std::string>& referer);

[[nodiscard]] std::optional<std::uint64_t> search_rows(const FindRequest& request, std::span<const std::uint64_t> shown,
                                                       const RowSource& rows, std::optional<std::uint64_t> cursor);

}  // namespace find
