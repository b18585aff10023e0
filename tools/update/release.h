#pragma once
// A release service's answer for one release (its tag and files) and the shared rules the
// installers apply to it.

#include "tools/update/update_error.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tools_update {

struct Asset {
  std::string name{};
  std::string browser_download_url{};  // as the service wrote it
  std::string digest{};                // "sha256:<hex>" when the service states one, else empty
  bool operator==(const Asset&) const = default;
};

struct Release {
  std::string tag_name{};
  std::string published_at{};  // empty when the answer has none
  std::vector<Asset> assets{};
  bool operator==(const Release&) const = default;
};

// One latest-release answer: `tag_name` and `assets` (each with `name` and `browser_download_url`)
// required, other members skipped; a record may also be an array of its values in that order. The
// JSON reader's text ("missing field `assets` at line 1 column 2") on failure.
[[nodiscard]] std::expected<Release, std::string> read_release(std::string_view body);
// A release list (a JSON array of releases with `published_at`, `tag_name` optional).
[[nodiscard]] std::expected<std::vector<Release>, std::string> read_release_list(std::string_view body);

// The address of the first asset named exactly `name`; NoAsset with the name otherwise.
[[nodiscard]] std::expected<std::string, ToolUpdateError> asset_url(const std::vector<Asset>& assets,
                                                                    std::string_view name);
// A version text names a folder: not empty, no leading '.', no '/', ':' or '\'. BadRelease
// "version {text}" otherwise.
[[nodiscard]] std::expected<void, ToolUpdateError> check_version_folder(std::string_view version);

}  // namespace tools_update
