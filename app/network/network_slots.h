#pragma once
// The process-wide copies of the three network choices (proxy, DNS, network adapter) for work that
// can't read the App: background tasks, worker threads, the tool runs. The logic step pushes the
// settings' current values every frame; an unchanged value costs one read lock and a comparison.
// Readers take copies from any thread. Before the first push: the system's proxy and resolver, no
// adapter. Every push is handed on to the tools' runner too, so yt-dlp and gallery-dl runs follow
// the same choices.

#include "engine/download.h"

namespace settings {

void sync_proxy(const download::ProxySetting& proxy);
void sync_dns(const dns::DnsConfig& dns);
void sync_adapter(const net::AdapterChoice& adapter);

// A copy of the adapter slot (a resolved adapter's record is shared, not copied).
[[nodiscard]] net::AdapterChoice current_adapter();
// The engine's defaults with the program's own user agent and the three choices, for the HTTP
// clients of background work.
[[nodiscard]] download::DownloadOptions net_options();

// The same comparison the pushes make: the same variant with equal contents; a resolved adapter
// is never equal to a name only, even one of the same text.
[[nodiscard]] bool same_adapter(const net::AdapterChoice& a, const net::AdapterChoice& b);

}  // namespace settings
