#pragma once
// The steps every error sentence takes, through the wording in use (errors/error_wording.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error_wording.h"

namespace errors::internal {

[[nodiscard]] std::string fill(std::string_view english, const Values& values = {});
// A value kept left to right inside the sentence: paths, addresses, codes, server texts.
[[nodiscard]] std::string ltr(std::string_view value);
[[nodiscard]] std::string size(std::uint64_t bytes);

}  // namespace errors::internal
