/*
 * Turns JSON answers from several web services into plain structs by means of constant tables, one
 * per record type, that pair each key with a small function storing its value. The public
 * functions at the end choose a table and go through from_body when they hold raw text, or
 * from_value when the caller has already parsed it. Both lead to read_record, which applies the
 * table to one JSON object. Tables for nested records are applied through from_value inside the
 * outer table's functions, so an error deep in an answer travels out as the error of the whole
 * read. Nothing is shared between calls except the constant tables.
 */
#include "store/service_answers.h"

#include <array>

#include "store/internal/record_reader.h"

namespace {

using namespace store::detail;
using FC = FieldClass;

// Entry for answers that arrive as text. The tree exists only during this call, so a table
// function has to put what it needs into the record and must not keep a reference to the value it
// is given. N is deduced from the table, so the count in a table's type has to change together
// with its rows.
template <class R, std::size_t N>
Read<R> from_body(std::string_view body, std::string_view name, const std::array<Field<R>, N>& fields) {
  auto tree = json::parse(body);
  // Malformed JSON ends here, before any field is looked at. The error is wrapped anew because the
  // parse result holds a JSON value while this function returns an R, so the result itself cannot
  // be passed on.
  if (!tree) return std::unexpected(std::move(tree.error()));
  return read_record(*tree, name, fields, Forms::object_only);
}

// Entry for a value that is already part of a parsed tree: array elements, nested records and the
// AllDebrid answers. It passes the same form setting as from_body, so a record obeys the same rule
// at the top of an answer and inside one.
template <class R, std::size_t N>
Read<R> from_value(const json::Value& v, std::string_view name, const std::array<Field<R>, N>& fields) {
  return read_record(v, name, fields, Forms::object_only);
}

// ---- release feeds ----
constexpr std::array<Field<releases::Asset>, 2> kAsset = {{
    {"name", FC::required, [](releases::Asset& a, const json::Value& v) { return assign(a.name, text(v)); }},
    {"browser_download_url", FC::required,
     [](releases::Asset& a, const json::Value& v) { return assign(a.browser_download_url, text(v)); }},
}};
// A nested table has to stand above the table that uses it. The functions can name kAsset without
// capturing it because it is a constant at namespace scope.
constexpr std::array<Field<releases::Release>, 2> kRelease = {{
    {"tag_name", FC::required, [](releases::Release& r, const json::Value& v) { return assign(r.tag_name, text(v)); }},
    {"assets", FC::required,
     [](releases::Release& r, const json::Value& v) {
       // list applies the inner function to the elements and from_value reads one Asset from each.
       // An element without a download address therefore fails the whole release instead of being
       // left out.
       return assign(r.assets, list(v, [](const json::Value& x) { return from_value(x, "Asset", kAsset); }));
     }},
}};
// Differs from kAsset by the digest, which may be missing: the asset is still read and digest
// stays empty, so whoever compares it must first check that there is one.
constexpr std::array<Field<releases::BuildAsset>, 3> kBuildAsset = {{
    {"name", FC::required, [](releases::BuildAsset& a, const json::Value& v) { return assign(a.name, text(v)); }},
    {"browser_download_url", FC::required,
     [](releases::BuildAsset& a, const json::Value& v) { return assign(a.browser_download_url, text(v)); }},
    {"digest", FC::optional,
     [](releases::BuildAsset& a, const json::Value& v) { return assign(a.digest, optional(v, text)); }},
}};
// Keeps published_at as the text received. Nothing here checks that it is a date, so a badly
// formed one passes this reader.
constexpr std::array<Field<releases::BuildRelease>, 2> kBuildRelease = {{
    {"published_at", FC::required,
     [](releases::BuildRelease& r, const json::Value& v) { return assign(r.published_at, text(v)); }},
    {"assets", FC::required,
     [](releases::BuildRelease& r, const json::Value& v) {
       // Elements are read with kBuildAsset but under the record name "Asset", the same name
       // kRelease uses, so that name alone does not tell the two kinds of asset apart.
       return assign(r.assets, list(v, [](const json::Value& x) { return from_value(x, "Asset", kBuildAsset); }));
     }},
}};

// ---- issue search ----
constexpr std::array<Field<issues::Found>, 4> kFound = {{
    {"number", FC::required, [](issues::Found& f, const json::Value& v) { return assign(f.number, integer<std::uint64_t>(v)); }},
    {"title", FC::required, [](issues::Found& f, const json::Value& v) { return assign(f.title, text(v)); }},
    {"html_url", FC::required, [](issues::Found& f, const json::Value& v) { return assign(f.html_url, text(v)); }},
    {"state", FC::required, [](issues::Found& f, const json::Value& v) { return assign(f.state, text(v)); }},
}};
// The items key is required, so an answer without it is an error, which keeps it distinct from a
// search that found nothing and sends an empty array.
constexpr std::array<Field<issues::Search>, 1> kSearch = {{
    {"items", FC::required,
     [](issues::Search& s, const json::Value& v) {
       return assign(s.items, list(v, [](const json::Value& x) { return from_value(x, "Found", kFound); }));
     }},
}};

// ---- automation ----
constexpr std::array<Field<automation::PairAnswer>, 4> kPair = {{
    {"code", FC::required, [](automation::PairAnswer& p, const json::Value& v) { return assign(p.code, text(v)); }},
    {"minutes", FC::required,
     [](automation::PairAnswer& p, const json::Value& v) { return assign(p.minutes, integer<std::uint32_t>(v)); }},
    {"urls", FC::required, [](automation::PairAnswer& p, const json::Value& v) { return assign(p.urls, list(v, text)); }},
    {"qr", FC::required, [](automation::PairAnswer& p, const json::Value& v) { return assign(p.qr, text(v)); }},
}};
// The code is an optional string here, so a caller can tell a missing code from an empty one:
// {"error":"busy"} gives error "busy" and no code.
constexpr std::array<Field<automation::ErrorAnswer>, 2> kErrorAnswer = {{
    {"error", FC::required, [](automation::ErrorAnswer& e, const json::Value& v) { return assign(e.error, text(v)); }},
    {"code", FC::optional,
     [](automation::ErrorAnswer& e, const json::Value& v) { return assign(e.code, optional(v, text)); }},
}};

// ---- Premiumize ----
constexpr std::array<Field<premiumize::Status>, 3> kStatus = {{
    {"status", FC::required, [](premiumize::Status& s, const json::Value& v) { return assign(s.status, text(v)); }},
    {"message", FC::defaulted, [](premiumize::Status& s, const json::Value& v) { return assign(s.message, text(v)); }},
    {"code", FC::defaulted, [](premiumize::Status& s, const json::Value& v) { return assign(s.code, text(v)); }},
}};
// Reads an object whose keys are data and not known in advance, which a field table cannot
// describe. Each member becomes one map entry with its list of names; an empty object gives an
// empty map.
Read<std::map<std::string, std::vector<std::string>>> read_aliases(const json::Value& v) {
  // The kind is checked first because the loop below walks the members of an object. Any other
  // kind, null included, is reported as a type error at this value.
  if (v.kind() != json::Value::Kind::Object) return failure(json::invalid_type(v, "a map"), v);
  std::map<std::string, std::vector<std::string>> out;
  for (const json::Member& m : v.members()) {
    auto names = list(m.value, text);
    // One bad list drops the entries gathered so far, so the caller gets the full map or an error,
    // not a part of it.
    if (!names) return std::unexpected(std::move(names.error()));
    // Assignment replaces an entry already there: if members() holds "a" with ["x"] and later "a"
    // with ["y"], the map keeps only ["y"].
    out[m.key] = std::move(*names);
  }
  return out;
}
// Both keys may be missing, so an object holding neither still reads successfully, with both
// members empty. A successful read is therefore no proof that the service answered with data; the
// status has to be read separately with read_status.
constexpr std::array<Field<premiumize::Services>, 2> kServices = {{
    {"directdl", FC::defaulted,
     [](premiumize::Services& s, const json::Value& v) { return assign(s.directdl, list(v, text)); }},
    {"aliases", FC::defaulted,
     [](premiumize::Services& s, const json::Value& v) { return assign(s.aliases, read_aliases(v)); }},
}};
// premium_until may be missing or null, and both leave it without a value, which is distinct from
// a sent 0.
constexpr std::array<Field<premiumize::Account>, 2> kAccount = {{
    {"customer_id", FC::defaulted,
     [](premiumize::Account& a, const json::Value& v) -> Read<void> {
       // Stored unconverted, so a number and a string are both accepted and this step cannot fail.
       // Code using the field has to check its kind first.
       a.customer_id = v;
       return {};
     }},
    {"premium_until", FC::defaulted,
     [](premiumize::Account& a, const json::Value& v) { return assign(a.premium_until, optional(v, integer<std::int64_t>)); }},
}};

// ---- Real-Debrid ----
constexpr std::array<Field<realdebrid::User>, 3> kRdUser = {{
    {"username", FC::required, [](realdebrid::User& u, const json::Value& v) { return assign(u.username, text(v)); }},
    {"type", FC::required, [](realdebrid::User& u, const json::Value& v) { return assign(u.type, text(v)); }},
    {"premium", FC::defaulted,
     [](realdebrid::User& u, const json::Value& v) { return assign(u.premium, integer<std::int64_t>(v)); }},
}};
// Both durations are kept as the numbers sent. No deadline is worked out here, so a caller that
// needs one must note when the answer came.
constexpr std::array<Field<realdebrid::DeviceCode>, 5> kDeviceCode = {{
    {"device_code", FC::required,
     [](realdebrid::DeviceCode& d, const json::Value& v) { return assign(d.device_code, text(v)); }},
    {"user_code", FC::required, [](realdebrid::DeviceCode& d, const json::Value& v) { return assign(d.user_code, text(v)); }},
    {"interval", FC::required,
     [](realdebrid::DeviceCode& d, const json::Value& v) { return assign(d.interval, integer<std::uint64_t>(v)); }},
    {"expires_in", FC::required,
     [](realdebrid::DeviceCode& d, const json::Value& v) { return assign(d.expires_in, integer<std::uint64_t>(v)); }},
    {"verification_url", FC::required,
     [](realdebrid::DeviceCode& d, const json::Value& v) { return assign(d.verification_url, text(v)); }},
}};
constexpr std::array<Field<realdebrid::DeviceCredentials>, 2> kDeviceCredentials = {{
    {"client_id", FC::required,
     [](realdebrid::DeviceCredentials& d, const json::Value& v) { return assign(d.client_id, text(v)); }},
    {"client_secret", FC::required,
     [](realdebrid::DeviceCredentials& d, const json::Value& v) { return assign(d.client_secret, text(v)); }},
}};
// All three keys are required: an answer with a new access_token but no refresh_token is an error,
// not a partly filled Token.
constexpr std::array<Field<realdebrid::Token>, 3> kToken = {{
    {"access_token", FC::required, [](realdebrid::Token& t, const json::Value& v) { return assign(t.access_token, text(v)); }},
    {"expires_in", FC::required,
     [](realdebrid::Token& t, const json::Value& v) { return assign(t.expires_in, integer<std::uint64_t>(v)); }},
    {"refresh_token", FC::required,
     [](realdebrid::Token& t, const json::Value& v) { return assign(t.refresh_token, text(v)); }},
}};

// ---- AllDebrid ----
constexpr std::array<Field<alldebrid::User>, 3> kAdUser = {{
    {"username", FC::required, [](alldebrid::User& u, const json::Value& v) { return assign(u.username, text(v)); }},
    {"isPremium", FC::defaulted, [](alldebrid::User& u, const json::Value& v) { return assign(u.isPremium, boolean(v)); }},
    {"premiumUntil", FC::defaulted,
     [](alldebrid::User& u, const json::Value& v) { return assign(u.premiumUntil, integer<std::int64_t>(v)); }},
}};
// The account sits one level down. {"user":{"username":"ann","isPremium":true}} gives
// user.username "ann", isPremium true and premiumUntil still 0, its initial value.
constexpr std::array<Field<alldebrid::UserData>, 1> kUserData = {{
    {"user", FC::required,
     [](alldebrid::UserData& d, const json::Value& v) { return assign(d.user, from_value(v, "User", kAdUser)); }},
}};
constexpr std::array<Field<alldebrid::Domains>, 1> kDomains = {{
    {"hosts", FC::defaulted, [](alldebrid::Domains& d, const json::Value& v) { return assign(d.hosts, list(v, text)); }},
}};
constexpr std::array<Field<alldebrid::Pin>, 4> kPin = {{
    {"pin", FC::required, [](alldebrid::Pin& p, const json::Value& v) { return assign(p.pin, text(v)); }},
    {"check", FC::required, [](alldebrid::Pin& p, const json::Value& v) { return assign(p.check, text(v)); }},
    {"expires_in", FC::required,
     [](alldebrid::Pin& p, const json::Value& v) { return assign(p.expires_in, integer<std::uint64_t>(v)); }},
    {"user_url", FC::required, [](alldebrid::Pin& p, const json::Value& v) { return assign(p.user_url, text(v)); }},
}};
// The two fields are read independently and nothing ties them together: activated can be true
// while apikey is empty, so the key must be tested before use.
constexpr std::array<Field<alldebrid::PinCheck>, 2> kPinCheck = {{
    {"activated", FC::defaulted,
     [](alldebrid::PinCheck& p, const json::Value& v) { return assign(p.activated, boolean(v)); }},
    {"apikey", FC::optional,
     [](alldebrid::PinCheck& p, const json::Value& v) { return assign(p.apikey, optional(v, text)); }},
}};
// Both texts fall back to empty, so an error object lacking either one can still be read and
// reported.
constexpr std::array<Field<alldebrid::ErrorBody>, 2> kErrorBody = {{
    {"code", FC::defaulted, [](alldebrid::ErrorBody& e, const json::Value& v) { return assign(e.code, text(v)); }},
    {"message", FC::defaulted, [](alldebrid::ErrorBody& e, const json::Value& v) { return assign(e.message, text(v)); }},
}};

}  // namespace

namespace releases {
std::expected<Release, json::Error> read_release(std::string_view body) { return from_body(body, "Release", kRelease); }
// Parses the body itself instead of using from_body, because the top level of this answer is an
// array and from_body expects a single record.
std::expected<std::vector<BuildRelease>, json::Error> read_build_list(std::string_view body) {
  auto tree = json::parse(body);
  if (!tree) return std::unexpected(std::move(tree.error()));
  // Entries are checked like nested records, so one unreadable release makes the whole list an
  // error.
  return list(*tree, [](const json::Value& x) { return from_value(x, "Release", kBuildRelease); });
}
}  // namespace releases

namespace issues {
std::expected<Search, json::Error> read_search(std::string_view body) { return from_body(body, "Search", kSearch); }
}  // namespace issues

namespace automation {
std::expected<PairAnswer, json::Error> read_pair_answer(std::string_view body) {
  return from_body(body, "PairAnswer", kPair);
}
std::expected<ErrorAnswer, json::Error> read_error_answer(std::string_view body) {
  return from_body(body, "ErrorAnswer", kErrorAnswer);
}
}  // namespace automation

namespace premiumize {
// Reads only the status fields. Passing one body to this and to another reader parses it twice,
// since no tree is kept between calls.
std::expected<Status, json::Error> read_status(std::string_view body) { return from_body(body, "Status", kStatus); }
std::expected<Services, json::Error> read_services(std::string_view body) {
  return from_body(body, "Services", kServices);
}
std::expected<Account, json::Error> read_account(std::string_view body) {
  return from_body(body, "Account", kAccount);
}
}  // namespace premiumize

namespace realdebrid {
std::expected<User, json::Error> read_user(std::string_view body) { return from_body(body, "User", kRdUser); }
std::expected<DeviceCode, json::Error> read_device_code(std::string_view body) {
  return from_body(body, "DeviceCode", kDeviceCode);
}
std::expected<DeviceCredentials, json::Error> read_device_credentials(std::string_view body) {
  return from_body(body, "DeviceCredentials", kDeviceCredentials);
}
std::expected<Token, json::Error> read_token(std::string_view body) { return from_body(body, "Token", kToken); }
}  // namespace realdebrid

namespace alldebrid {
// Takes a value, not text, as do the four readers below: the caller has parsed the envelope and
// picked out the member, and parse errors are dealt with before this point.
std::expected<UserData, json::Error> read_user_data(const json::Value& data) {
  return from_value(data, "UserData", kUserData);
}
std::expected<Domains, json::Error> read_domains(const json::Value& data) { return from_value(data, "Domains", kDomains); }
std::expected<Pin, json::Error> read_pin(const json::Value& data) { return from_value(data, "Pin", kPin); }
std::expected<PinCheck, json::Error> read_pin_check(const json::Value& data) {
  return from_value(data, "PinCheck", kPinCheck);
}
std::expected<ErrorBody, json::Error> read_error_body(const json::Value& error) {
  return from_value(error, "ErrorBody", kErrorBody);
}
}  // namespace alldebrid
