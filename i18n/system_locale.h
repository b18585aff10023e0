#pragma once
// The user's language and regional settings as the Linux session gives them: the environment's
// locale variables and glibc's locale data for the named locale.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/number_format.h"

namespace intl {

// Looks up one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
[[nodiscard]] EnvLookup process_env();

// The first of `names` that is set to a non-empty text, or "".
[[nodiscard]] std::string first_set(const EnvLookup& env, std::initializer_list<std::string_view> names);

// The user's UI languages, best first: the entries of LANGUAGE (a colon list), then the messages
// locale (LC_ALL, LC_MESSAGES or LANG). Empty entries are left out.
[[nodiscard]] std::vector<std::string> preferred_ui_languages(const EnvLookup& env);

// The numbers locale (LC_ALL, LC_NUMERIC or LANG) parsed as a locale name, with its decimal and
// group separators from glibc (RADIXCHAR, THOUSEP) when glibc knows the locale: a one-character
// separator is kept, an empty group separator means no grouping, anything else is left unset.
[[nodiscard]] LocaleInfo read_system_regional(const EnvLookup& env);

// read_system_regional(process_env()), read on the first call and kept for the process's life.
// Any thread.
[[nodiscard]] LocaleInfo system_locale_info();

}  // namespace intl
