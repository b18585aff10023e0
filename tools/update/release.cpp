#include "tools/update/release.h"

#include "core/json_value.h"

#include <nlohmann/json.hpp>

namespace tools_update {
namespace {

using Error = std::string;

std::expected<std::string, Error> text_member(const json::Value& object, std::string_view key, bool required) {
  const json::Value* value = object.find(key);
  if (!value) {
    if (required) return std::unexpected(json::Error{json::missing_field(key), object.position()}.text());
    return std::string();
  }
  const std::string* text = value->as_string();
  if (!text) return std::unexpected(json::Error{json::invalid_type(*value, "a string"), value->position()}.text());
  return *text;
}

std::expected<Release, Error> release_from(const json::Value& value, bool tag_required) {
  if (value.kind() != json::Value::Kind::Object) {
    return std::unexpected(json::Error{json::invalid_type(value, "struct Release"), value.position()}.text());
  }
  Release out;
  auto tag = text_member(value, "tag_name", tag_required);
  if (!tag) return std::unexpected(tag.error());
  out.tag_name = std::move(*tag);
  auto published = text_member(value, "published_at", false);
  if (!published) return std::unexpected(published.error());
  out.published_at = std::move(*published);
  const json::Value* assets = value.find("assets");
  if (!assets) return std::unexpected(json::Error{json::missing_field("assets"), value.position()}.text());
  if (assets->kind() != json::Value::Kind::Array) {
    return std::unexpected(json::Error{json::invalid_type(*assets, "a sequence"), assets->position()}.text());
  }
  for (const auto& item : assets->items()) {
    if (item.kind() != json::Value::Kind::Object) {
      return std::unexpected(json::Error{json::invalid_type(item, "struct Asset"), item.position()}.text());
    }
    Asset asset;
    auto name = text_member(item, "name", true);
    if (!name) return std::unexpected(name.error());
    auto url = text_member(item, "browser_download_url", true);
    if (!url) return std::unexpected(url.error());
    const json::Value* digest = item.find("digest");
    if (digest && digest->as_string()) asset.digest = *digest->as_string();
    asset.name = std::move(*name);
    asset.browser_download_url = std::move(*url);
    out.assets.push_back(std::move(asset));
  }
  return out;
}

}  // namespace

// Arrays and objects nest at most 127 levels deep.
constexpr json::ParseOptions kAnswerDepth{.max_depth = 127};

std::expected<Release, std::string> read_release(std::string_view body) {
  auto parsed = json::parse(body, kAnswerDepth);
  if (!parsed) return std::unexpected(parsed.error().text());
  return release_from(*parsed, true);
}

std::expected<std::vector<Release>, std::string> read_release_list(std::string_view body) {
  auto parsed = json::parse(body, kAnswerDepth);
  if (!parsed) return std::unexpected(parsed.error().text());
  if (parsed->kind() != json::Value::Kind::Array) {
    return std::unexpected(json::Error{json::invalid_type(*parsed, "a sequence"), parsed->position()}.text());
  }
  std::vector<Release> out;
  for (const auto& item : parsed->items()) {
    auto release = release_from(item, false);
    if (!release) return std::unexpected(release.error());
    out.push_back(std::move(*release));
  }
  return out;
}

std::expected<std::string, ToolUpdateError> asset_url(const std::vector<Asset>& assets, std::string_view name) {
  for (const auto& asset : assets) {
    if (asset.name == name) return asset.browser_download_url;
  }
  return std::unexpected(ToolUpdateError::no_asset(std::string(name)));
}

std::expected<void, ToolUpdateError> check_version_folder(std::string_view version) {
  if (version.empty() || version.starts_with('.') || version.find_first_of("/:\\") != std::string_view::npos) {
    return std::unexpected(ToolUpdateError::bad_release("version " + nlohmann::json(std::string(version)).dump(
                                                                         -1, ' ', false,
                                                                         nlohmann::json::error_handler_t::replace)));
  }
  return {};
}

}  // namespace tools_update
