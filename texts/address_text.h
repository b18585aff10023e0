#pragma once
// An address as a person reads it: in its path, query and fragment, percent-encoded UTF-8 that
// spells visible characters is shown as those characters. Everything else keeps its escapes
// (ASCII such as %2F and %20, control and format characters, invalid UTF-8), so that the text
// parses back to the same address. For display only; the address itself is kept. Any thread.

#include <string>
#include <string_view>

#include "core/url.h"

namespace i18n {

[[nodiscard]] std::string readable_address(const url::Url& address);

// The address as every window shows it to be read: readable as above, without a password written
// in it (the user name stays), between a left-to-right isolate and its closer, so that its parts
// keep their order in a right-to-left line. Not for an edit box, whose text is parsed back.
[[nodiscard]] std::string shown_address(const url::Url& address);
// The same for an address given as text (a hand-off's); a text that is no address is shown as it
// is, isolated.
[[nodiscard]] std::string shown_address(std::string_view address);

}  // namespace i18n
