/*
 * Turns settings and device records into the text cells that the Options tables show. The row
 * builders and category_names keep the order and number of their input, so a selected row's index
 * is also the index of its record. The cells are in a fixed order, which the columns given to the
 * table must match. text_lines differs: it drops blank lines, so its indices don't correspond to
 * lines of the text.
 */
#include "windows/optparts/table_rows.h"

#include <algorithm>
#include <ctime>

#include "texts/regional.h"
#include "texts/ui_language.h"
#include "core/utf8.h"
#include "debrid/rate_table.h"
#include "store/category_model.h"

namespace options {

namespace {

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // Steps from one UTF-8 sequence to the next. The minimum of 1 keeps the loop moving should a
  // sequence length come back as 0.
  for (std::size_t at = 0; at < text.size(); ++count) at += std::max<std::size_t>(utf8::sequence_length(text, at), 1);
  return count;
}

// Independent of the locale, and bytes above 127, which may be negative as a char, are simply not
// blank.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Seconds since 1970 as local date and time, or "" when there is no such local date.
std::string local_time_text(std::uint64_t seconds) {
  constexpr std::uint64_t kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
  // Checked before the cast, as a huge unsigned value could turn negative in time_t.
  if (seconds > kLastSecond) return {};
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // The year is checked again in local time: the last second allowed above already falls in year
  // 10000 east of Greenwich.
  if (::localtime_r(&t, &local) == nullptr || local.tm_year + 1900 > 9999) return {};
  // tm counts years from 1900 and months from 0, so 125 and 0 mean January 2025.
  const regional::DateTime when{{local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                 static_cast<unsigned>(local.tm_mday)},
                                static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                                static_cast<unsigned>(local.tm_sec)};
  return regional::format_date_time(regional::current(), when);
}

}  // namespace

std::vector<Row> paired_device_rows(std::span<const DeviceTimes> devices) {
  std::vector<Row> rows;
  rows.reserve(devices.size());
  for (const auto& device : devices)
    rows.push_back(Row{std::string(device.name), local_time_text(device.added), local_time_text(device.seen)});
  return rows;
}

std::vector<Row> account_rows(std::span<const settings::DebridAccount> accounts,
                              const KeychainView& keychain) {
  std::vector<Row> rows;
  rows.reserve(accounts.size());
  for (const auto& account : accounts) {
    std::string state;
    // A secret at hand decides first. Otherwise the keychain is asked, only while it is locked and
    // only if a lookup function was given; account 7 is looked up as "debrid/7".
    if (!account.secret.empty())
      state = account.state;
    else if (keychain.locked && keychain.has && keychain.has("debrid/" + std::to_string(account.id)))
      state = i18n::tr("in the locked keyring");
    else
      state = i18n::tr("signed out: sign in again");
    rows.push_back(Row{std::string(i18n::tr(debrid::service_display_name(account.service))), account.user,
                                 std::move(state)});
  }
  return rows;
}

std::vector<Row> site_login_rows(std::span<const settings::SiteLogin> logins) {
  std::vector<Row> rows;
  rows.reserve(logins.size());
  // One star per character and not per byte, so an accented letter doesn't count twice; the row
  // carries no password text.
  for (const auto& login : logins)
    rows.push_back(Row{login.site, login.user, std::string(char_count(login.password), '*')});
  return rows;
}

std::vector<std::string> category_names(std::span<const settings::Category> categories) {
  std::vector<std::string> names;
  names.reserve(categories.size());
  for (const auto& category : categories) names.push_back(model::category_name(category));
  return names;
}

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = trimmed(text.substr(0, end));
    if (!line.empty()) lines.emplace_back(line);
    // The last line has no newline. Going on would compute npos + 1, which is 0, remove nothing
    // and loop for ever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace options
