/*
 * Reads options straight from the raw arguments, with no parsed form kept between calls:
 * option_value looks up one name and falls back to the environment, while unknown_option walks the
 * whole list for strays. Values come back as text, and parse_port turns one into a number.
 */
#include "app/headless/options.h"

#include <cstdlib>

#include "core/utf8.h"
#include "core/decimal_number.h"

namespace headless {

namespace {

bool blank(std::string_view text) { return trim(text).empty(); }

}  // namespace

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  // For " 80\n" first is 1 and last is 2, so two characters are kept.
  return text.substr(first, last - first + 1);
}

std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name,
                                        const char* env) {
  const std::string flag = "--" + std::string(name);
  const std::string with_equals = flag + "=";
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::optional<std::string> value;
    if (args[i] == flag) {
      if (i + 1 < args.size()) value = args[i + 1];
    } else if (args[i].starts_with(with_equals)) {
      value = args[i].substr(with_equals.size());
    }
    if (!value) continue;
    if (blank(*value)) return std::nullopt;
    return value;
  }
  const char* from_env = std::getenv(env);
  // The null test has to come first, as the other two read through the pointer. Text that is not
  // valid UTF-8 counts as none.
  if (from_env == nullptr || !utf8::valid(from_env) || blank(from_env)) return std::nullopt;
  return std::string(from_env);
}

std::optional<std::string> unknown_option(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" passes as a plain word. "--help" and "-h" would be reported as unknown, so run
    // calls asks_for_help first.
    if (arg.size() < 2 || arg.front() != '-' || arg == "--headless") continue;
    bool known = false;
    for (const std::string_view name : kOptionNames) {
      const std::string flag = "--" + std::string(name);
      if (arg == flag) {
        known = true;
        ++i;  // its value
        break;
      }
      // The "=" is part of the match, so "--database=x" is not taken for "--data".
      if (arg.starts_with(flag + "=")) {
        known = true;
        break;
      }
    }
    if (!known) return std::string(arg);
  }
  return std::nullopt;
}

bool asks_for_help(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help" || args[i] == "-h") return true;
  return false;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // 65535 is the largest std::uint16_t, which the cast below relies on.
  const auto value = decimal::read_unsigned(trim(text), 65535);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

}  // namespace headless
