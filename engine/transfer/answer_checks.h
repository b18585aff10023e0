#pragma once
// Whether an answer to a range request still describes the file whose bytes are in the part file,
// judged by the download's validators (and, for a full answer, its expected size). A header value
// counts only when every byte is visible ASCII or a tab.

#include "core/url.h"
#include "engine/http/http_header.h"
#include "engine/files/state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace download {

// The download's current validators, read and changed by its tasks on the download's strand.
// `etag_flag` belongs to the segmented driver, which sets and clears it; the checks below only
// read it.
struct ValidatorCell {
  state::Validators validators{};
  bool etag_flag = false;
};

// A strong ETag was sent (present, not empty, beginning with '"'), the cell's flag is set or the
// answer carries another usable ETag, the answer's Content-Length is the expected size and its
// Last-Modified equals the saved one byte for byte: then the saved ETag and its host are removed
// and the answer is yes.
[[nodiscard]] bool forgive_changed_etag(ValidatorCell& cell, std::uint64_t expected_size,
                                        std::optional<std::string_view> sent_etag,
                                        std::span<const http::Header> answer_headers);

// The answer's Content-Length is the expected size and, when an ETag applies (its host is the
// final address's host, or neither has one) its ETag, else when a Last-Modified is saved its
// Last-Modified, equals the saved text byte for byte.
[[nodiscard]] bool answer_matches_validators(ValidatorCell& cell, std::uint64_t expected_size,
                                             const url::Url& final_address,
                                             std::span<const http::Header> answer_headers);

// An Accept-Ranges header whose comma-separated list names "bytes" (in any case).
[[nodiscard]] bool offers_byte_ranges(std::span<const http::Header> answer_headers);

// What a partial answer (206) says about the file whose bytes are in the part file. A server that
// ignores If-Range sends a part of a file that has changed since: its bytes must never be joined
// to the ones already written.
enum class PartVerdict { Same, EtagDropped, Changed };
struct PartJudgement {
  PartVerdict verdict = PartVerdict::Same;
  std::string_view validator{};  // "ETag" or "Last-Modified": the one that decided
  std::string saved{}, answered{};
};

// The answer's ETag decides when the saved one applies (its host is the final address's, or
// neither has one) and the answer has one (a weak mark "W/" aside); else its Last-Modified when
// one is saved and the answer has one; an answer with neither says nothing against the file.
// Another ETag with the saved Last-Modified is a tag each server of a farm makes its own: the
// saved ETag and its host are removed (later requests send the date) and the verdict is
// EtagDropped.
[[nodiscard]] PartJudgement judge_partial_answer(ValidatorCell& cell, const url::Url& final_address,
                                                 std::span<const http::Header> answer_headers);

// Whether the answer carries a validator equal to a saved one: the ETag when the saved one applies
// (as above; a weak mark "W/" aside), else the Last-Modified. Nothing saved, or nothing answered
// that can be compared, is no.
[[nodiscard]] bool carries_saved_validator(const ValidatorCell& cell, const url::Url& final_address,
                                           std::span<const http::Header> answer_headers);

}  // namespace download
