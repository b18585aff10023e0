/*
 * Finds tags, attributes and text in HTML by scanning, without building a tree. TagScanner steps
 * through the opening tags of one name, and tag_attribute reads one attribute out of such a tag.
 * The attribute comes back raw, so the caller runs decode_entities on it where needed.
 * element_text_by_class does its own walk over the page and uses both helpers to return an
 * element's text as one line.
 */
#include "engine/sites/html.h"

#include "core/ascii.h"
#include "engine/files/internal/unicode.h"

#include <vector>

namespace html {
namespace {

bool ends_tag_name(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Length of the Unicode white-space character at `i`, or 0 when there is none.
std::size_t space_at(std::string_view s, std::size_t i) {
  const unicode::Decoded d = unicode::decode_at(s, i);
  return d.valid && unicode::is_white_space(d.cp) ? d.length : 0;
}

std::size_t skip_space(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    const std::size_t n = space_at(s, i);
    if (n == 0) break;
    i += n;
  }
  return i;
}

// Reads the digits of a numeric reference; one leading '+' is accepted. The limit is tested after
// each digit, so the 32-bit value can't overflow: at most 0x10FFFF is multiplied by 16 before the
// next test. Surrogates are refused because UTF-8 can't encode them.
std::optional<char32_t> code_point(std::string_view digits, int base) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    if (v > 0x10FFFF) return std::nullopt;
  }
  if (v >= 0xD800 && v <= 0xDFFF) return std::nullopt;
  return static_cast<char32_t>(v);
}

// Takes the text between '&' and ';'. The names are case-sensitive, and nothing means that the
// caller keeps the '&' as plain text.
std::optional<char32_t> reference(std::string_view body) {
  if (body == "lt") return U'<';
  if (body == "gt") return U'>';
  if (body == "amp") return U'&';
  if (body == "quot") return U'"';
  if (body == "apos") return U'\'';
  if (body == "nbsp") return U'\u00A0';
  if (body.size() >= 2 && body[0] == '#' && (body[1] == 'x' || body[1] == 'X')) return code_point(body.substr(2), 16);
  if (!body.empty() && body[0] == '#') return code_point(body.substr(1), 10);
  return std::nullopt;
}

}  // namespace

TagScanner::TagScanner(std::string_view page, std::string_view tag_name)
    : lower_(ascii::lower(page)), needle_("<" + ascii::lower(tag_name)), text_(page) {}

// Searches the lowercase copy but cuts the tag from the original text, so attribute values keep
// their case. pos_ moves past each hit, so repeated calls walk the page once from front to back.
std::optional<Tag> TagScanner::next() {
  for (;;) {
    const std::size_t start = lower_.find(needle_, pos_);
    if (start == std::string::npos) {
      pos_ = lower_.size();
      return std::nullopt;
    }
    pos_ = start + needle_.size();
    // '<metadata' is no '<meta'
    if (pos_ < lower_.size() && !ends_tag_name(lower_[pos_])) continue;
    const std::size_t close = lower_.find('>', pos_);
    // A tag that is never closed runs to the end of the page.
    const std::size_t end = close == std::string::npos ? lower_.size() : close + 1;
    pos_ = end;
    return Tag{start, text_.substr(start, end - start)};
  }
}

TagScanner tag_scanner(std::string_view page, std::string_view tag_name) { return TagScanner(page, tag_name); }

// Walks the attributes from left to right with one cursor and compares names without regard to
// case. An attribute without a value gives an empty string, while a missing one gives nothing;
// callers can tell the two apart.
std::optional<std::string> tag_attribute(std::string_view tag, std::string_view name) {
  std::size_t i = 0;
  if (i < tag.size() && tag[i] == '<') ++i;
  while (i < tag.size() && tag[i] != '/' && tag[i] != '>' && space_at(tag, i) == 0) ++i;
  for (;;) {
    // a. between attributes
    for (;;) {
      if (i < tag.size() && tag[i] == '/') {
        ++i;
        continue;
      }
      const std::size_t n = i < tag.size() ? space_at(tag, i) : 0;
      if (n == 0) break;
      i += n;
    }
    if (i >= tag.size() || tag[i] == '>') return std::nullopt;
    // b. the name
    const std::size_t name_start = i;
    while (i < tag.size() && tag[i] != '/' && tag[i] != '=' && tag[i] != '>' && space_at(tag, i) == 0) ++i;
    // No name was read, so the cursor has not moved; without this step the loop would never end.
    if (i == name_start) {  // a stray '='
      ++i;
      continue;
    }
    const std::string_view attr = tag.substr(name_start, i - name_start);
    // c. the value
    std::string_view value;
    const std::size_t after_name = skip_space(tag, i);
    if (after_name < tag.size() && tag[after_name] == '=') {
      i = skip_space(tag, after_name + 1);
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i];
        const std::size_t close = tag.find(quote, i + 1);
        // With the closing quote missing, the rest of the tag becomes the value and the walk ends
        // after this attribute.
        if (close == std::string_view::npos) {
          value = tag.substr(i + 1);
          i = tag.size();
        } else {
          value = tag.substr(i + 1, close - i - 1);
          i = close + 1;
        }
      } else {
        // An unquoted value ends at white space or '>', but not at '/', so href=/a/b is read
        // whole.
        const std::size_t v0 = i;
        while (i < tag.size() && tag[i] != '>' && space_at(tag, i) == 0) ++i;
        value = tag.substr(v0, i - v0);
      }
    } else {
      i = after_name;
    }
    // d. first match wins
    if (ascii::iequals(attr, name)) return std::string(value);
  }
}

// Makes a single pass and never rereads its own output: "&amp;lt;" becomes "&lt;", not "<".
std::string decode_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    const std::size_t semi = text.find(';', amp + 1);
    // A reference has at most 10 characters between '&' and ';'. This keeps a lone '&' from
    // pairing with a semicolon far behind it. What isn't recognised is copied as it stands.
    if (semi != std::string_view::npos && semi - amp - 1 <= 10) {
      if (auto cp = reference(text.substr(amp + 1, semi - amp - 1))) {
        unicode::append_utf8(out, *cp);
        i = semi + 1;
        continue;
      }
    }
    out += '&';
    i = amp + 1;
  }
  return out;
}

std::optional<std::string> element_text_by_class(std::string_view page, std::string_view class_name) {
  const std::string lower = ascii::lower(page);
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = page.find('<', at);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = page.find('>', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view tag = page.substr(open, close - open + 1);
    // Set before the class test, so a tag that doesn't match is left behind and the search resumes
    // just after its '<'.
    at = open + 1;

    bool has_class = false;
    if (auto classes = tag_attribute(tag, "class")) {
      std::string_view rest = *classes;
      while (!rest.empty() && !has_class) {
        std::size_t k = 0;
        while (k < rest.size() && ascii_space(rest[k])) ++k;
        std::size_t e = k;
        while (e < rest.size() && !ascii_space(rest[e])) ++e;
        // Compares whole words of the class list, with case: "uc-error-caption" is not found in
        // "uc-error-caption-x".
        has_class = e > k && rest.substr(k, e - k) == class_name;
        rest.remove_prefix(e);
      }
    }
    if (!has_class) continue;

    std::size_t n = open + 1;
    while (n < lower.size() && ((lower[n] >= 'a' && lower[n] <= 'z') || (lower[n] >= '0' && lower[n] <= '9'))) ++n;
    // Builds the closing tag from the element's own name, so "<P class=...>" looks for "</p". If
    // there is none, the content runs to the end of the page.
    const std::string closing = "</" + lower.substr(open + 1, n - open - 1);
    const std::size_t content_start = close + 1;
    std::size_t content_end = lower.find(closing, content_start);
    if (content_end == std::string::npos) content_end = page.size();
    const std::string_view content = page.substr(content_start, content_end - content_start);

    std::string plain;
    bool in_markup = false;
    for (char c : content) {
      if (in_markup) {
        if (c == '>') in_markup = false;
      } else if (c == '<') {
        in_markup = true;
      } else {
        plain += c;
      }
    }
    // Decoding comes after the markup is removed; in the other order, an escaped "&lt;b&gt;" would
    // be taken for a tag and lost.
    const std::string decoded = decode_entities(plain);

    // Joins the words with single spaces and trims both ends. It works on decoded text, so a
    // no-break space from "&nbsp;" separates words too.
    std::string joined;
    std::size_t i = 0;
    while (i < decoded.size()) {
      i = skip_space(decoded, i);
      const std::size_t word = i;
      while (i < decoded.size() && space_at(decoded, i) == 0) i += unicode::decode_at(decoded, i).length;
      if (i > word) {
        if (!joined.empty()) joined += ' ';
        joined.append(decoded, word, i - word);
      }
    }
    // The first element with the class decides: if its text is empty, the result is nothing and
    // later elements are not tried.
    if (joined.empty()) return std::nullopt;
    return joined;
  }
}

}  // namespace html
