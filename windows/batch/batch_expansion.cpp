/*
 * Turns the text fields of the batch form into addresses or one error message. expand_pattern cuts
 * the trimmed address at its asterisk, gets the replacement texts from letter_names or
 * number_names, and parses each prefix + name + suffix as a typed address. The first check that
 * fails decides the message, so the order of the checks is the order in which the user meets them.
 * current_expansion stands in front and keeps the result in the form, so that drawing a frame does
 * not expand up to 100,000 addresses again.
 */
#include "windows/batch/batch_expansion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/white_space.h"
#include "engine/sites/response_inspect.h"
#include "app/adding/typed_address.h"
#include "windows/batch/batch_items.h"

namespace batch {
namespace {

// Plain range checks do not depend on the locale, and a byte of a multi-byte UTF-8 character is no
// letter here.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

BatchExpansion failure(std::string_view message) { return BatchExpansion{.error = std::string(message)}; }

// The addresses of a list pasted into the box (the box joins its lines with spaces): each word
// that names its scheme and is an address the engine downloads, each once, in their order.
std::vector<url::Url> listed_addresses(std::string_view text) {
  std::vector<url::Url> out;
  std::vector<std::string> seen;
  for (const std::string_view word : white_space::split(text)) {
    // A bare "a.example/3.bin" is passed over: a list may have ordinary words among its links, so
    // nothing is completed to https here.
    if (word.find("://") == std::string_view::npos) continue;
    auto address = url::Url::parse(word);
    if (!address || !download::is_supported_address(*address)) continue;
    std::string href = address->href();
    // The parsed href is compared, not the word, so two spellings of one address count once.
    if (std::ranges::find(seen, href) != seen.end()) continue;
    seen.push_back(std::move(href));
    out.push_back(std::move(*address));
  }
  return out;
}

struct Names {
  std::vector<std::string> names;
  // Points at a string literal, so it outlives the struct; empty means that the names can be used.
  std::string_view error;
};

Names letter_names(std::string_view from, std::string_view to) {
  // Only the first character of each text counts; the front() calls rely on the empty() tests
  // before them.
  if (from.empty() || !is_ascii_letter(from.front()) || to.empty() || !is_ascii_letter(to.front())) {
    return {{}, "Type a letter in From and in To"};
  }
  const char first = from.front();
  // The last letter takes the case of the first.
  const char last = is_lower(first) ? to_lower(to.front()) : to_upper(to.front());
  // With one case at both ends the range cannot run through the signs between Z and a. "a" to "Z"
  // becomes a..z, 26 names; "Q" to "c" becomes Q..C and stops here.
  if (last < first) return {{}, "From must come before To"};
  return {letter_items(static_cast<char32_t>(first), static_cast<char32_t>(last)), {}};
}

Names number_names(std::string_view from_text, std::string_view to_text, std::uint32_t width) {
  const auto from = read_unsigned(from_text);
  const auto to = read_unsigned(to_text);
  if (!from || !to) return {{}, "Type a number in From and in To"};
  if (*to < *from) return {{}, "From must come before To"};
  // The check above keeps this subtraction from wrapping. The difference is one less than the
  // number of files, hence >=: 0 to 99999 passes with 100,000 names, 0 to 100000 does not.
  if (*to - *from >= kMaxSeries) return {{}, "That is more than 100,000 files: make the range smaller"};
  return {number_items(*from, *to, width), {}};
}

}  // namespace

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since the product could wrap unnoticed. At the last digit of
    // 18446744073709551616 the value is 1844674407370955161 and the limit for digit 6 is ...160,
    // so it is refused; with a last 5 the limit is ...161 and the largest value still reads.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// A size too long for 64 bits does not read either, so it gives 1, not 10.
std::uint32_t wildcard_width(std::string_view size) {
  const auto width = read_unsigned(size);
  if (!width || *width == 0) return 1;
  return *width > 10 ? 10 : static_cast<std::uint32_t>(*width);
}

BatchExpansion expand_pattern(const BatchInputs& inputs) {
  const std::string_view pattern = white_space::trim(inputs.address);
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) {
    // Two addresses or more without a pattern are the batch themselves.
    if (std::vector<url::Url> listed = listed_addresses(pattern); listed.size() >= 2)
      return BatchExpansion{.addresses = std::move(listed), .listed = true};
    return failure("Put a * in the address where the numbers or letters go");
  }
  if (pattern.find('*', star + 1) != std::string_view::npos) return failure("Use one * only");
  const std::string_view prefix = pattern.substr(0, star);
  const std::string_view suffix = pattern.substr(star + 1);

  const Names series = inputs.letters ? letter_names(inputs.from, inputs.to)
                                      : number_names(inputs.from, inputs.to, wildcard_width(inputs.wildcard_size));
  if (!series.error.empty()) return failure(series.error);

  BatchExpansion out;
  out.addresses.reserve(series.names.size());
  std::string text;
  for (const std::string& name : series.names) {
    text.assign(prefix);
    text += name;
    text += suffix;
    // The name goes in before parsing, so the asterisk may stand in any part of the address. A
    // text that does not parse or is not supported is dropped, and only a series with nothing left
    // becomes an error.
    auto address = app::parse_typed_address(text);
    if (address && download::is_supported_address(*address)) out.addresses.push_back(std::move(*address));
  }
  if (out.addresses.empty()) return failure("The address must start with http://, https:// or ftp://");
  return out;
}

// The reference points into form.last_check, so it must not be kept past a call that finds changed
// inputs.
const BatchExpansion& current_expansion(BatchForm& form) {
  BatchInputs inputs{form.address, form.letters, form.from, form.to, form.wildcard_size};
  if (!form.last_check || form.last_check->inputs != inputs) {
    // Expanded before the next line moves the inputs away.
    BatchExpansion expansion = expand_pattern(inputs);
    form.last_check = BatchCheck{std::move(inputs), std::move(expansion)};
  }
  return form.last_check->expansion;
}

}  // namespace batch
