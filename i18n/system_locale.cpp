#include "i18n/system_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

#include "i18n/locale_names.h"

namespace intl {
namespace {

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

}  // namespace

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::string first_set(const EnvLookup& env, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (auto value = env(name); value && !value->empty()) return *value;
  }
  return {};
}

std::vector<std::string> preferred_ui_languages(const EnvLookup& env) {
  std::vector<std::string> languages;
  if (auto list = env("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const std::size_t colon = std::min(rest.find(':'), rest.size());
      if (colon > 0) languages.emplace_back(rest.substr(0, colon));
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
  }
  if (std::string messages = first_set(env, {"LC_ALL", "LC_MESSAGES", "LANG"}); !messages.empty()) {
    languages.push_back(std::move(messages));
  }
  return languages;
}

LocaleInfo read_system_regional(const EnvLookup& env) {
  const std::string name = first_set(env, {"LC_ALL", "LC_NUMERIC", "LANG"});
  LocaleInfo info = parse_locale_name(name);
  if (name.empty() || is_posix_locale_name(name)) return info;
  const locale_t locale = ::newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return info;
  const std::string decimal = ::nl_langinfo_l(RADIXCHAR, locale);
  const std::string group = ::nl_langinfo_l(THOUSEP, locale);
  ::freelocale(locale);
  info.decimal_setting = code_points(decimal) == 1 ? std::optional(decimal) : std::nullopt;
  info.group_setting = code_points(group) <= 1 ? std::optional(group) : std::nullopt;
  return info;
}

LocaleInfo system_locale_info() {
  static const LocaleInfo info = read_system_regional(process_env());
  return info;
}

}  // namespace intl
