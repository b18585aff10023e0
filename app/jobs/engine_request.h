#pragma once
// The engine request of one download: its options and extra request headers.

#include <utility>

#include "app/app.h"
#include "engine/download.h"

namespace app {

struct EngineRequest {
  download::DownloadOptions options{};
  http::HeaderList headers{};
};

// Built from the settings and the download's hand-off. Reads the App only.
[[nodiscard]] EngineRequest request_from_item(const App& app, const ListEntry& entry);

}  // namespace app
