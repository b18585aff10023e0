#pragma once
// The DownloadService of the real engine: downloads run as tasks on `runtime`.

#include "cli/download_service.h"

#include <memory>

namespace rt {
class Runtime;
}

namespace cli {

// `runtime` must outlive the service and every download it starts.
[[nodiscard]] std::unique_ptr<DownloadService> make_engine_downloads(rt::Runtime& runtime);

}  // namespace cli
