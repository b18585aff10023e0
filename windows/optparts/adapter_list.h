#pragma once
// The network adapters the Options pages offer (the remote control's listening address, the proxy
// page's adapter), listed again at most every two seconds while a page shows. UI thread.
#include <vector>

#include "engine/net/adapters.h"

namespace options {

[[nodiscard]] const std::vector<net::AdapterInfo>& listed_adapters();

}  // namespace options
