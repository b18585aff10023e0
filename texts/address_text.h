#pragma once
// An address as a person reads it: in its path, query and fragment, percent-encoded UTF-8 that
// spells visible characters is shown as those characters. Everything else keeps its escapes
// (ASCII such as %2F and %20, control and format characters, invalid UTF-8), so that the text
// parses back to the same address. For display only; the address itself is kept. Any thread.

#include <string>

#include "core/url.h"

namespace i18n {

[[nodiscard]] std::string readable_address(const url::Url& address);

}  // namespace i18n
