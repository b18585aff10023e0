#pragma once
// Ids that a service gave and that go into a later request's address or form.

#include <expected>
#include <string>
#include <string_view>

#include "debrid/debrid_error.h"

namespace debrid {

// The id itself when it is non-empty ASCII letters, digits, '-' and '_'; else Other kBadId.
[[nodiscard]] std::expected<std::string, DebridErrorKind> check_service_id(std::string_view id);

}  // namespace debrid
