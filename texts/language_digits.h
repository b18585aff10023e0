#pragma once
// Numbers the program writes as text of its own (dates, times, a day of the month, the number in a
// number box, a decimal number in a box) in the UI language's digits, so that a window shows one digit system, and numbers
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

// The mark the UI language writes before a number's fraction: "." in English, "," in German, "٫"
// in Arabic.
[[nodiscard]] std::string decimal_mark();
// A decimal number of the program's own ("2.00", a "," read as the point) as the UI language
// writes it: its digits (in_language_digits) and each "." or "," as the language's mark ("2,00",
// "٢٫٠٠"); unchanged in English.
[[nodiscard]] std::string in_language_decimal(std::string_view text);
// What in_language_decimal wrote, or a number typed in any digits, as ASCII digits with the
// language's mark and the Arabic decimal separator read as ".": "٢٫٥" and "2,5" in German give
// "2.5". A "." or "," typed otherwise stays as it is.
[[nodiscard]] std::string ascii_decimal(std::string_view text);

}  // namespace i18n
