#pragma once
// The one step every error sentence takes: the English template translated into the current UI
// language, then its `{name}` placeholders filled.

#include "i18n/placeholders.h"

#include <string>
#include <string_view>

namespace errors::internal {

[[nodiscard]] std::string fill(std::string_view english, const intl::PlaceholderValues& values = {});
// A value kept left to right inside the sentence: paths, addresses, codes, server texts.
[[nodiscard]] std::string ltr(std::string_view value);

}  // namespace errors::internal
