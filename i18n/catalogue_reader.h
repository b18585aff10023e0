#pragma once
// Reading one translation catalogue text: tab-separated rows (context, English source text,
// translation) with backslash escapes, comments, reserved contexts (`@id`, `@plural`, `@msg`)
// and the checks every row must pass. A rejected line never stops the reader: it is left out
// with a message naming its line. Pure functions; any thread.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace intl {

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

// Checks one line (no line end) against the row rules; `plural_forms` is the language's plural
// form count. Fails with the message of the first rule broken.
[[nodiscard]] std::expected<CatalogueRow, std::string> check_row(std::string_view line, std::size_t plural_forms);

// The rules of an `@plural` row on its decoded source text and translation.
[[nodiscard]] std::optional<std::string> check_plural_row(std::string_view source, std::string_view translation,
                                                         std::size_t plural_forms);

// Whether the placeholders of any translated form differ from those of the English plural form.
[[nodiscard]] bool plural_forms_differ(const std::vector<std::string_view>& forms, std::string_view english_plural);

// Reads a whole catalogue text: byte-order mark and CR line ends accepted, blank lines and `#`
// comments skipped, a repeated (context, source text) reported and the first kept.
[[nodiscard]] ParsedCatalogue parse_catalogue(std::string_view text, std::size_t plural_forms);

// Appends each message as "{tag}/{domain}: {message}".
void prefix_messages(const std::vector<std::string>& messages, std::string_view tag, std::string_view domain,
                     std::vector<std::string>& out);

// The language's own name: the translation of the first accepted `@id\tlanguage.name\t` line of
// `app`, then of `common`; nullopt when neither has one.
[[nodiscard]] std::optional<std::string> read_own_name(std::string_view app, std::string_view common,
                                                       std::size_t plural_forms);

}  // namespace intl
