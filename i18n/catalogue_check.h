#pragma once
// Checking a whole catalogue against the list of texts the program looks up (written by
// tools/extract_texts.py): every text has its row, no row is left for a text the program no
// longer has, and each row keeps the placeholders, the trailing ellipsis, the access-key marker
// and the plural forms of its language. Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/catalogue_reader.h"

namespace intl {

struct ListedText {
  std::string context;  // "@plural" for plural texts, whose source is "one|other"
  std::string source;
  bool operator==(const ListedText&) const = default;
};

// The rows of a text list: catalogue rows whose translation is empty. Comments and blank lines are
// skipped; a line without the three fields is reported in `messages` as "line {n}: ...".
struct TextList {
  std::vector<ListedText> texts;
  std::vector<std::string> messages;
};
[[nodiscard]] TextList read_text_list(std::string_view text);

// How many access-key markers a caption holds: '&' before any character but '&' ("&&" writes an
// ampersand and marks nothing).
[[nodiscard]] std::size_t access_marker_count(std::string_view caption);

// The faults of one catalogue: its reader's messages ("line 12: ..."), then "line {n}: ..." for
// access-key markers and for a plural form that stands for one number and writes its count twice
// (in words and as "({count})" after them; the count is `{n}` or the placeholder the English
// noun follows), "missing: {context}|{source}" for each listed text without a row,
// "not looked up: {context}|{source}" (with its line) for each row the list lacks, and "no
// language.name row". `plural_forms` are the language's. Empty: the catalogue is
// whole.
[[nodiscard]] std::vector<std::string> check_catalogue(std::string_view catalogue, PluralForms plural_forms,
                                                       const std::vector<ListedText>& listed);

// For a language that writes numbers in digits of its own: "line {n}: a quantity in Latin digits:
// {token}" for each number a translation writes in ASCII digits between words of the language
// ("نحو 100 م.بايت"), which the window shows beside numbers in the language's digits. A number
// next to a Latin word ("Manifest 2", "9:41 PM"), inside a name or address ("7-Zip", "SHA-256",
// "127.0.0.1", "img001.jpg") or written for the user to type ("1x2;1x5-8", "0-9") is not one.
[[nodiscard]] std::vector<std::string> latin_quantities(std::string_view catalogue);

// For a right-to-left language: "line {n}: a file name ending outside an isolate: {token}" for each
// ".torrent", ".dmp" or ".part1.rar" a translation writes after words of the language without a
// left-to-right isolate (U+2066 ... U+2069) or mark (U+200E) before it. The bidirectional algorithm
// gives the leading dot the sentence's direction, and the line reads "torrent." beside the word.
[[nodiscard]] std::vector<std::string> unisolated_file_endings(std::string_view catalogue);

}  // namespace intl
