/*
 * Compares an answer's headers with the validators and size saved for a download, to tell whether
 * its bytes still belong to the same file. Header text passes through usable_header first, so a
 * value with a stray byte acts like a missing one. Where the final address is given, a saved ETag
 * counts only for the host it was saved with. Two of the checks may remove the saved ETag from the
 * shared ValidatorCell, which changes what later checks compare.
 */
#include "engine/transfer/answer_checks.h"

#include "core/ascii.h"

#include <charconv>

namespace download {
namespace {

// Visible ASCII and tab only; anything else makes the header count as absent.
std::optional<std::string_view> usable_header(std::span<const http::Header> headers, std::string_view name) {
  const auto value = http::header_value(headers, name);
  if (!value) return std::nullopt;
  for (const char c : *value) {
    const auto u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 0x20 || u > 0x7E)) return std::nullopt;
  }
  return value;
}

bool has_expected_size(std::span<const http::Header> headers, std::uint64_t expected_size) {
  const auto length = http::content_length(headers);
  return length && *length == expected_size;
}

}  // namespace

bool offers_byte_ranges(std::span<const http::Header> answer_headers) {
  auto text = usable_header(answer_headers, "accept-ranges");
  if (!text) return false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    // Without a comma the item is all that is left. "none, Bytes" gives "none", then "Bytes" once
    // trimmed, which matches.
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (ascii::iequals(item, "bytes")) return true;
    // npos + 1 wraps to 0, so without this break the last item would be examined forever.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

bool forgive_changed_etag(ValidatorCell& cell, std::uint64_t expected_size, std::optional<std::string_view> sent_etag,
                          std::span<const http::Header> answer_headers) {
  const bool strong = sent_etag && !sent_etag->empty() && sent_etag->front() == '"';
  if (!strong) return false;
  const auto answer_etag = usable_header(answer_headers, "etag");
  // The flag stands in for a differing ETag: with it set, an answer with the same ETag or none
  // still goes on to the size and date checks.
  if (!cell.etag_flag && !(answer_etag && *answer_etag != *sent_etag)) return false;
  if (!has_expected_size(answer_headers, expected_size)) return false;
  const auto& saved = cell.validators.last_modified;
  const auto answer_modified = usable_header(answer_headers, "last-modified");
  if (!saved || !answer_modified || *answer_modified != *saved) return false;
  // Reached only once every check has passed, so a refusal leaves the cell as it was.
  cell.validators.etag.reset();
  cell.validators.etag_host.reset();
  return true;
}

PartJudgement judge_partial_answer(ValidatorCell& cell, const url::Url& final_address,
                                   std::span<const http::Header> answer_headers) {
  const std::string_view host = final_address.host();
  auto& v = cell.validators;
  // An ETag saved for "a.example" is ignored on an answer from "b.example", and one saved without
  // a host applies only when the final address has none either.
  const bool etag_applies = v.etag && (v.etag_host ? (!host.empty() && *v.etag_host == host) : host.empty());
  const auto answer_modified = usable_header(answer_headers, "last-modified");
  const bool same_date = v.last_modified && answer_modified && *answer_modified == *v.last_modified;
  if (auto answer_etag = usable_header(answer_headers, "etag"); etag_applies && answer_etag) {
    std::string_view tag = *answer_etag;
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    if (tag == *v.etag) return {};
    // Copies the saved text before the resets below destroy it.
    PartJudgement changed{PartVerdict::Changed, "ETag", *v.etag, std::string(*answer_etag)};
    if (!same_date) return changed;
    v.etag.reset();
    v.etag_host.reset();
    changed.verdict = PartVerdict::EtagDropped;
    return changed;
  }
  // No ETag could be compared. A date missing on either side gives Same, with `validator` left
  // empty.
  if (!v.last_modified || !answer_modified || same_date) return {};
  return {PartVerdict::Changed, "Last-Modified", *v.last_modified, std::string(*answer_modified)};
}

bool carries_saved_validator(const ValidatorCell& cell, const url::Url& final_address,
                             std::span<const http::Header> answer_headers) {
  const std::string_view host = final_address.host();
  const auto& v = cell.validators;
  const bool etag_applies = v.etag && (v.etag_host ? (!host.empty() && *v.etag_host == host) : host.empty());
  if (auto answer_etag = usable_header(answer_headers, "etag"); etag_applies && answer_etag) {
    std::string_view tag = *answer_etag;
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    // A comparable ETag is final here: another tag gives false even when the dates agree, where
    // judge_partial_answer gives EtagDropped.
    return tag == *v.etag;
  }
  const auto answer_modified = usable_header(answer_headers, "last-modified");
  return v.last_modified && answer_modified && *answer_modified == *v.last_modified;
}

bool answer_matches_validators(ValidatorCell& cell, std::uint64_t expected_size, const url::Url& final_address,
                               std::span<const http::Header> answer_headers) {
  const std::string_view host = final_address.host();
  const auto& v = cell.validators;
  const bool etag_applies = v.etag && (v.etag_host ? (!host.empty() && *v.etag_host == host) : host.empty());
  if (!etag_applies && !v.last_modified) return has_expected_size(answer_headers, expected_size);
  // When the ETag applies but the answer has none, the result is false; the date is not tried
  // instead. The weak mark is not set aside here, so W/"a" does not match a saved "a".
  const auto answer = usable_header(answer_headers, etag_applies ? "etag" : "last-modified");
  const std::string& saved = etag_applies ? *v.etag : *v.last_modified;
  return has_expected_size(answer_headers, expected_size) && answer && *answer == saved;
}

}  // namespace download
