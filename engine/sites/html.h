#pragma once
// Small scans over HTML text for the few tags the engine looks for (meta refresh, confirmation
// forms, error captions). Pages are not parsed as documents: comments and scripts count like any
// other text, and a '>' inside a quoted attribute ends a tag. None of these fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace html {

struct Tag {
  std::size_t offset = 0;  // byte offset of its '<' in the page
  std::string_view text;   // from '<' to the next '>' inclusive, or to the end of the page
  bool operator==(const Tag&) const = default;
};

// Finds the start tags of one name, ASCII letters compared without case. Borrows the page text:
// the page must outlive the scanner and the tags it gives.
class TagScanner {
 public:
  TagScanner(std::string_view page, std::string_view tag_name);

  // The next tag of that name, in page order; nothing at the end (and on every later call).
  [[nodiscard]] std::optional<Tag> next();

 private:
  std::string lower_;   // the page with A-Z lowered; same offsets
  std::string needle_;  // '<' and the lowered name
  std::string_view text_;
  std::size_t pos_ = 0;
};

[[nodiscard]] TagScanner tag_scanner(std::string_view page, std::string_view tag_name);

// The raw value of the first attribute of that name (ASCII case-insensitive) in a tag text;
// character references are not decoded. An attribute without '=' has an empty value.
[[nodiscard]] std::optional<std::string> tag_attribute(std::string_view tag, std::string_view name);

// Replaces &lt; &gt; &amp; &quot; &apos; &nbsp; and numeric references (&#65; &#x41;); anything
// else stays as written.
[[nodiscard]] std::string decode_entities(std::string_view text);

// The visible text (markup removed, references decoded, white space collapsed) of the first
// element whose class list holds `class_name` exactly; nothing when that text is empty.
[[nodiscard]] std::optional<std::string> element_text_by_class(std::string_view page, std::string_view class_name);

}  // namespace html
