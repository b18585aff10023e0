#pragma once
// Numbers the program writes as text of its own (dates, times, a day of the month) in the UI
// language's digits, so that a window shows one digit system. Any thread.

#include <string>
#include <string_view>

namespace i18n {

// `text` with each ASCII digit written as the current UI language writes it ("٢٠٢٦" in Arabic);
// unchanged in a language of Latin digits. Nothing else in the text changes.
[[nodiscard]] std::string in_language_digits(std::string_view text);

}  // namespace i18n
