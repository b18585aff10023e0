#pragma once
// Reading one translation catalogue text: tab-separated rows (context, English source text,
// translation) with backslash escapes, comments, reserved contexts (`@id`, `@plural`, `@msg`)
// and the checks every row must pass. A rejected line never stops the reader: it is left out
// with a message naming its line. Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace intl {

// A language's plural forms as its catalogue rows give them: how many, and which of them stand for
// one whole number only (Arabic's "one" is 1 and its "two" 2), so that such a form may name its
// number in words and leave the count out ("ملف واحد", not "ملف واحد (1)").
struct PluralForms {
  PluralForms(std::size_t form_count = 1, std::uint32_t single_number_forms = 0)  // NOLINT: a count is a set of forms
      : count(form_count), single_numbers(single_number_forms) {}
  std::size_t count;
  std::uint32_t single_numbers;  // bit i: form i
  [[nodiscard]] bool names_one_number(std::size_t form) const { return form < 32 && (single_numbers >> form & 1u); }
};

struct CatalogueRow {
  std::string context;      // may be empty
  std::string source;       // never empty
  std::string translation;  // never empty
  bool operator==(const CatalogueRow&) const = default;
};

struct ParsedCatalogue {
  std::vector<CatalogueRow> rows;     // accepted rows, in file order
  std::vector<std::string> messages;  // "line {n}: {why}", in file order
};

// Decodes `\\`, `\n` and `\t`; fails with "unknown escape \x" or "trailing backslash".
[[nodiscard]] std::expected<std::string, std::string> unescape_field(std::string_view field);

// The placeholder names (text between `{` and the next `}`) sorted by bytes, so two lists compare
// as multisets. The views point into `text`.
[[nodiscard]] std::vector<std::string_view> placeholders_of(std::string_view text);

// Checks one line (no line end) against the row rules; `plural_forms` are the language's. Fails
// with the message of the first rule broken.
[[nodiscard]] std::expected<CatalogueRow, std::string> check_row(std::string_view line, PluralForms plural_forms);

// The rules of an `@plural` row on its decoded source text and translation.
[[nodiscard]] std::optional<std::string> check_plural_row(std::string_view source, std::string_view translation,
                                                         PluralForms plural_forms);

// The placeholder that holds a plural row's count, from its English forms ("one|other"): `n` where
// the row has it, else the placeholder the English noun follows ("{count} video|{count} videos",
// "{listed} of {total} video listed|..."); empty when neither tells.
[[nodiscard]] std::string_view count_placeholder(std::string_view source);

// Whether the placeholders of any translated form differ from those of the English plural form
// (a form that stands for one number only may leave the count out).
[[nodiscard]] bool plural_forms_differ(const std::vector<std::string_view>& forms, std::string_view english_plural,
                                       PluralForms plural_forms = {}, std::string_view count = "n");

// Reads a whole catalogue text: byte-order mark and CR line ends accepted, blank lines and `#`
// comments skipped, a repeated (context, source text) reported and the first kept.
[[nodiscard]] ParsedCatalogue parse_catalogue(std::string_view text, PluralForms plural_forms);

// Appends each message as "{tag}/{domain}: {message}".
void prefix_messages(const std::vector<std::string>& messages, std::string_view tag, std::string_view domain,
                     std::vector<std::string>& out);

// The language's own name: the translation of the first accepted `@id\tlanguage.name\t` line of
// `app`, then of `common`; nullopt when neither has one.
[[nodiscard]] std::optional<std::string> read_own_name(std::string_view app, std::string_view common,
                                                       PluralForms plural_forms);

}  // namespace intl
