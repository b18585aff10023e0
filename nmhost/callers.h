#pragma once
// The program's own browser extension: the ids a caller must carry, in the Chromium family by
// origin ("chrome-extension://{id}/"), in Firefox by add-on id. Store ids that are still
// placeholders never count. Pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nmhost {

inline constexpr std::string_view kHostName = "com.zarodownload.host";
inline constexpr std::string_view kExtensionId = "pajmgonhoklmehhpikafppegkhejcdlg";
inline constexpr std::string_view kEdgeAddonsId = "EDGE_ADDONS_ID_PENDING";
inline constexpr std::string_view kOperaAddonsId = "OPERA_ADDONS_ID_PENDING";
inline constexpr std::string_view kChromeStoreId = "CHROME_STORE_ID_PENDING";
inline constexpr std::string_view kFirefoxAddonId = "{5b0c2f3e-8d1a-4c7e-9f26-3a4b5c6d7e8f}";

// 32 bytes, each 'a' to 'p'.
bool is_extension_id(std::string_view id);
// The extension id, then the store ids that are valid ids.
std::vector<std::string> known_extension_ids();
std::string chrome_origin(std::string_view id);
// True when the command line names the program's own extension (origin first, or the Firefox
// add-on id second).
bool accepted_caller(const std::vector<std::string>& arguments);

}  // namespace nmhost
