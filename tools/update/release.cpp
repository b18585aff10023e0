/*
 * Reads release answers from JSON and picks files out of them. The text is parsed with a depth
 * limit, then tables of fields turn each object into a Release with its Assets. A single release
 * and a list of releases use different tables: the list one also takes dates and digests and is
 * less strict about the tag. Read errors are returned as text, while asset_url and
 * check_version_folder return a ToolUpdateError.
 */
#include "tools/update/release.h"

#include "core/json_record.h"
#include "core/json_value.h"

#include <array>

#include <nlohmann/json.hpp>

namespace tools_update {
namespace {

using json::record::Field;
using json::record::FieldClass;
using json::read::Read;
using FC = FieldClass;

// Stores a value that was read, or passes its error on and leaves the target as it was.
template <class T>
Read<void> assign(T& target, Read<T> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  target = std::move(*read);
  return {};
}

// The two records of a latest-release answer, as object or array.
constexpr std::array<Field<Asset>, 2> kAsset = {{
    {"name", FC::required, [](Asset& a, const json::Value& v) { return assign(a.name, json::read::text(v)); }},
    {"browser_download_url", FC::required,
     [](Asset& a, const json::Value& v) { return assign(a.browser_download_url, json::read::text(v)); }},
}};
constexpr std::array<Field<Release>, 2> kRelease = {{
    {"tag_name", FC::required, [](Release& r, const json::Value& v) { return assign(r.tag_name, json::read::text(v)); }},
    {"assets", FC::required,
     [](Release& r, const json::Value& v) {
       return assign(r.assets, json::read::list(v, [](const json::Value& x) { return json::record::read_record(x, "Asset", kAsset); }));
     }},
}};

// An entry of a release list: its date and files, each file with the service's own digest when it
// states one as text.
constexpr std::array<Field<Asset>, 3> kListedAsset = {{
    kAsset[0],
    kAsset[1],
    {"digest", FC::defaulted,
     [](Asset& a, const json::Value& v) -> Read<void> {
       // A digest that is null or a number is passed over without an error, so the asset keeps its
       // default and the release still reads.
       if (const std::string* text = v.as_string()) a.digest = *text;
       return {};
     }},
}};
// The tag may be missing here but is read by the same function as above; assets stay required and
// go through the table that knows digests.
constexpr std::array<Field<Release>, 3> kListedRelease = {{
    {"tag_name", FC::defaulted, kRelease[0].read},
    {"assets", FC::required,
     [](Release& r, const json::Value& v) {
       return assign(r.assets,
                     json::read::list(v, [](const json::Value& x) { return json::record::read_record(x, "Asset", kListedAsset); }));
     }},
    {"published_at", FC::defaulted,
     [](Release& r, const json::Value& v) { return assign(r.published_at, json::read::text(v)); }},
}};

}  // namespace

// Arrays and objects nest at most 127 levels deep.
constexpr json::ParseOptions kAnswerDepth{.max_depth = 127};

std::expected<Release, std::string> read_release(std::string_view body) {
  auto parsed = json::parse(body, kAnswerDepth);
  if (!parsed) return std::unexpected(parsed.error().text());
  auto release = json::record::read_record(*parsed, "Release", kRelease);
  if (!release) return std::unexpected(release.error().text());
  return std::move(*release);
}

std::expected<std::vector<Release>, std::string> read_release_list(std::string_view body) {
  auto parsed = json::parse(body, kAnswerDepth);
  if (!parsed) return std::unexpected(parsed.error().text());
  // Checked by hand because the loop below needs an array; the error carries the position of the
  // value found instead.
  if (parsed->kind() != json::Value::Kind::Array) {
    return std::unexpected(json::Error{json::invalid_type(*parsed, "a sequence"), parsed->position()}.text());
  }
  std::vector<Release> out;
  for (const auto& item : parsed->items()) {
    // One entry that can't be read fails the whole list, and the releases read before it are
    // dropped.
    auto release = json::record::read_record(item, "Release", kListedRelease);
    if (!release) return std::unexpected(release.error().text());
    out.push_back(std::move(*release));
  }
  return out;
}

std::expected<std::string, ToolUpdateError> asset_url(const std::vector<Asset>& assets, std::string_view name) {
  for (const auto& asset : assets) {
    // The name must match exactly, case included; among duplicates the first wins.
    if (asset.name == name) return asset.browser_download_url;
  }
  return std::unexpected(ToolUpdateError::no_asset(std::string(name)));
}

std::expected<void, ToolUpdateError> check_version_folder(std::string_view version) {
  // The version has to work as a single folder name. Refusing a leading dot rules out "." and ".."
  // as well as hidden names, and refusing separators and colons keeps something like "1.2/3" from
  // naming a nested path.
  if (version.empty() || version.starts_with('.') || version.find_first_of("/:\\") != std::string_view::npos) {
    // Dumping as JSON quotes the version and escapes control characters. The replace handler
    // matters because dump throws on invalid UTF-8 by default.
    return std::unexpected(ToolUpdateError::bad_release("version " + nlohmann::json(std::string(version)).dump(
                                                                         -1, ' ', false,
                                                                         nlohmann::json::error_handler_t::replace)));
  }
  return {};
}

}  // namespace tools_update
