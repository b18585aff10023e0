#pragma once
// The engine's form of a debrid failure: a download refused by a service carries the service's
// name and the kind, so that its text reads "Real-Debrid: sign in again".

#include <string_view>

#include "debrid/debrid_error.h"
#include "engine/download_error.h"

namespace debrid {

[[nodiscard]] download::DebridFault engine_fault(const DebridErrorKind& kind);
[[nodiscard]] DebridErrorKind kind_of_fault(const download::DebridFault& fault);
// DownloadError::Refused with the service's name and the kind.
[[nodiscard]] download::DownloadError refused_by(std::string_view service, const DebridErrorKind& kind);
// The kind when the error is a service's refusal.
[[nodiscard]] std::optional<DebridErrorKind> refusal_kind(const download::DownloadError& error);

}  // namespace debrid
