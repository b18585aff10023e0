#pragma once
// Numbers the program writes as text of its own (dates, times, a day of the month, the number in a
// number box) in the UI language's digits, so that a window shows one digit system, and numbers
// read back in whichever digits they were typed. Any thread.

#include <string>
#include <string_view>

namespace i18n {

// `text` with each ASCII digit written as the current UI language writes it ("٢٠٢٦" in Arabic);
// unchanged in a language of Latin digits. Nothing else in the text changes.
[[nodiscard]] std::string in_language_digits(std::string_view text);

// `text` with each decimal digit of any script (Arabic-Indic "٣", Eastern "۳", Devanagari, full
// width, ASCII) written as its ASCII digit, so that a number typed or pasted in either system, or
// in a mix, reads as the same number. Nothing else in the text changes; invalid UTF-8 is kept as
// it is.
[[nodiscard]] std::string ascii_digits(std::string_view text);

}  // namespace i18n
