#pragma once
// The desktop's file chooser through xdg-desktop-portal (org.freedesktop.portal.FileChooser on the
// session bus): OpenFile, with "directory" for folders, or SaveFile, then the Response signal of
// the request object. Blocks its thread until the user closes the dialog.

#include <optional>
#include <string_view>

#include "windows/pickers/pick_request.h"

namespace winui::portal {

// The answer, or nothing when no portal answers the call (no session bus, no portal service, or no
// FileChooser interface): the caller then tries another picker.
[[nodiscard]] std::optional<PickAnswer> choose_file(const PickRequest& request);

// The local path of a "file://" URI the portal answered with; nothing for other URIs. Pure.
[[nodiscard]] PickAnswer path_of_file_uri(std::string_view uri);

}  // namespace winui::portal
