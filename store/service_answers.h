#pragma once
// The answers the program reads from web services (release feeds, the issue search, the debrid
// services) and two answers of its own automation interface, read back. Read only, never
// written: unknown keys are skipped, a named key given twice fails, null only where a value is
// optional. One reader per record; each takes the answer body (or, for the AllDebrid records, the
// member of the answer's envelope) and gives the whole record or the reading error.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"

namespace releases {

struct Asset {
  std::string name, browser_download_url;
  bool operator==(const Asset&) const = default;
};
struct Release {  // the latest release of a project
  std::string tag_name;
  std::vector<Asset> assets;
  bool operator==(const Release&) const = default;
};
struct BuildAsset {
  std::string name, browser_download_url;
  std::optional<std::string> digest;
  bool operator==(const BuildAsset&) const = default;
};
struct BuildRelease {  // one entry of the ffmpeg build project's release list
  std::string published_at;
  std::vector<BuildAsset> assets;
  bool operator==(const BuildRelease&) const = default;
};

[[nodiscard]] std::expected<Release, json::Error> read_release(std::string_view body);
[[nodiscard]] std::expected<std::vector<BuildRelease>, json::Error> read_build_list(std::string_view body);

}  // namespace releases

namespace issues {

struct Found {
  std::uint64_t number = 0;
  std::string title, html_url, state;
  bool operator==(const Found&) const = default;
};
struct Search {
  std::vector<Found> items;
  bool operator==(const Search&) const = default;
};
[[nodiscard]] std::expected<Search, json::Error> read_search(std::string_view body);

}  // namespace issues

namespace automation {

struct PairAnswer {
  std::string code;
  std::uint32_t minutes = 0;
  std::vector<std::string> urls;
  std::string qr;
  bool operator==(const PairAnswer&) const = default;
};
struct ErrorAnswer {
  std::string error;
  std::optional<std::string> code;
  bool operator==(const ErrorAnswer&) const = default;
};
[[nodiscard]] std::expected<PairAnswer, json::Error> read_pair_answer(std::string_view body);
[[nodiscard]] std::expected<ErrorAnswer, json::Error> read_error_answer(std::string_view body);

}  // namespace automation

namespace premiumize {

struct Status {
  std::string status, message, code;
  bool operator==(const Status&) const = default;
};
struct Services {
  std::vector<std::string> directdl;
  std::map<std::string, std::vector<std::string>> aliases;
  bool operator==(const Services&) const = default;
};
struct Account {
  json::Value customer_id{};  // null when absent; used when a string or a number
  std::optional<std::int64_t> premium_until;
};
[[nodiscard]] std::expected<Status, json::Error> read_status(std::string_view body);
[[nodiscard]] std::expected<Services, json::Error> read_services(std::string_view body);
[[nodiscard]] std::expected<Account, json::Error> read_account(std::string_view body);

}  // namespace premiumize

namespace realdebrid {

struct User {
  std::string username, type;
  std::int64_t premium = 0;
  bool operator==(const User&) const = default;
};
struct DeviceCode {
  std::string device_code, user_code;
  std::uint64_t interval = 0, expires_in = 0;
  std::string verification_url;
  bool operator==(const DeviceCode&) const = default;
};
struct DeviceCredentials {
  std::string client_id, client_secret;
  bool operator==(const DeviceCredentials&) const = default;
};
struct Token {
  std::string access_token;
  std::uint64_t expires_in = 0;
  std::string refresh_token;
  bool operator==(const Token&) const = default;
};
[[nodiscard]] std::expected<User, json::Error> read_user(std::string_view body);
[[nodiscard]] std::expected<DeviceCode, json::Error> read_device_code(std::string_view body);
[[nodiscard]] std::expected<DeviceCredentials, json::Error> read_device_credentials(std::string_view body);
[[nodiscard]] std::expected<Token, json::Error> read_token(std::string_view body);

}  // namespace realdebrid

namespace alldebrid {

struct User {
  std::string username;
  bool isPremium = false;
  std::int64_t premiumUntil = 0;
  bool operator==(const User&) const = default;
};
struct UserData {
  User user;
  bool operator==(const UserData&) const = default;
};
struct Domains {
  std::vector<std::string> hosts;
  bool operator==(const Domains&) const = default;
};
struct Pin {
  std::string pin, check;
  std::uint64_t expires_in = 0;
  std::string user_url;
  bool operator==(const Pin&) const = default;
};
struct PinCheck {
  bool activated = false;
  std::optional<std::string> apikey;
  bool operator==(const PinCheck&) const = default;
};
struct ErrorBody {
  std::string code, message;
  bool operator==(const ErrorBody&) const = default;
};
// Each from the `data` (ErrorBody: `error`) member of an answer's envelope.
[[nodiscard]] std::expected<UserData, json::Error> read_user_data(const json::Value& data);
[[nodiscard]] std::expected<Domains, json::Error> read_domains(const json::Value& data);
[[nodiscard]] std::expected<Pin, json::Error> read_pin(const json::Value& data);
[[nodiscard]] std::expected<PinCheck, json::Error> read_pin_check(const json::Value& data);
[[nodiscard]] std::expected<ErrorBody, json::Error> read_error_body(const json::Value& error);

}  // namespace alldebrid
