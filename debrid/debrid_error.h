#pragma once
// The one vocabulary of debrid service failures. Every service's codes and statuses are translated
// into a DebridErrorKind; a translation may also say that the service does not take links of this
// file host (Unsupported), which is no kind of its own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/refusal.h"

namespace debrid {

struct DebridErrorKind {
  // The engine's vocabulary of a service's faults (engine/refusal.h), so that a fault reaches a
  // download's error as it is: TooManyRequests carries `retry_after` (how long to wait, when the
  // service said), UnsafeName `text` (the offending name), Other `text` (shown as it is).
  using Code = download::DebridErrorKind;
  Code code = Code::Other;
  std::optional<std::chrono::seconds> retry_after;
  std::string text;

  static DebridErrorKind of(Code code) { return DebridErrorKind{code}; }
  static DebridErrorKind too_many_requests(std::optional<std::chrono::seconds> retry_after);
  static DebridErrorKind other(std::string text);
  static DebridErrorKind unsafe_name(std::string name);
  bool operator==(const DebridErrorKind&) const = default;
};

// The short English text: a fragment without capital or full stop ("sign in again").
[[nodiscard]] std::string display_error_kind(const DebridErrorKind& kind);

// Either the service does not take this file host's links (no kind), or one kind.
struct DebridError {
  std::optional<DebridErrorKind> kind;  // none: Unsupported

  static DebridError unsupported() { return DebridError{}; }
  DebridError() = default;
  DebridError(DebridErrorKind k) : kind(std::move(k)) {}  // NOLINT: a kind is an error
  [[nodiscard]] bool is_unsupported() const { return !kind.has_value(); }
  // Where one kind is needed: Unsupported becomes Other "this file host isn't supported".
  [[nodiscard]] DebridErrorKind as_kind() const;
  bool operator==(const DebridError&) const = default;
};

// Texts used by more than one step.
inline constexpr std::string_view kUnreadable = "an answer Zaro can't read";
inline constexpr std::string_view kNoFile = "the service gave no file for this link";
inline constexpr std::string_view kBadId = "the service gave an id Zaro can't use";
inline constexpr std::string_view kHostUnsupported = "this file host isn't supported";

// An unreadable answer: Other kUnreadable below status 500, ServiceDown from 500 on.
[[nodiscard]] DebridErrorKind unreadable_answer(int status);

}  // namespace debrid
