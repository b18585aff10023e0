#include "core/lower_case.h"

#include <unicase.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/utf8.h"

namespace utf8 {

namespace {

using CaseMap = std::uint8_t* (*)(const std::uint8_t*, std::size_t, const char*, uninorm_t, std::uint8_t*,
                                  std::size_t*);

std::string mapped(std::string_view text, CaseMap map, char ascii_from, char ascii_to) {
  std::string valid = lossy(text);
  const bool ascii = std::all_of(valid.begin(), valid.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::ranges::transform(valid, valid.begin(), [&](char c) {
      return c >= ascii_from && c < ascii_from + 26 ? static_cast<char>(c - ascii_from + ascii_to) : c;
    });
    return valid;
  }
  // libunistring (already loaded with the URL library's international-name support, so the command
  // line pays no extra library for it) maps with Unicode's full case rules; the empty language is the
  // language-neutral mapping.
  std::size_t length = 0;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> out(
      map(reinterpret_cast<const std::uint8_t*>(valid.data()), valid.size(), "", nullptr, nullptr, &length), &std::free);
  // The text is valid UTF-8 here, so the only failure left is memory.
  if (!out) throw std::bad_alloc();
  return {reinterpret_cast<const char*>(out.get()), length};
}

}  // namespace

std::string to_lower(std::string_view text) { return mapped(text, &u8_tolower, 'A', 'a'); }

std::string to_upper(std::string_view text) { return mapped(text, &u8_toupper, 'a', 'A'); }

}  // namespace utf8
