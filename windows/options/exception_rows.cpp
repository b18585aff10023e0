#include "windows/options/exception_rows.h"

#include <algorithm>

#include "texts/language_digits.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace options {
namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A-Z fold: a trailing dot, a port or another letter case of a non-ASCII letter is another host.
bool same_host(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

std::vector<ExceptionRow> exception_rows(std::span<const settings::ConnectionException> user,
                                         std::span<const hosts::LearnedLimit> learned) {
  std::vector<ExceptionRow> rows;
  rows.reserve(user.size() + learned.size());
  for (const auto& exception : user) {
    // The user's count as its spin box shows it; a learned one is a count of the program's.
    rows.push_back({exception.server, i18n::in_language_digits(std::to_string(exception.count))});
  }
  for (const auto& limit : learned) {
    const bool named = std::any_of(user.begin(), user.end(),
                                   [&](const settings::ConnectionException& e) { return same_host(e.server, limit.host); });
    if (named) continue;
    const std::string count = i18n::format_integer(limit.connections);
    rows.push_back({limit.host, intl::fill_placeholders(i18n::tr("{n} (auto)"), {{"n", count}})});
  }
  return rows;
}

}  // namespace options
