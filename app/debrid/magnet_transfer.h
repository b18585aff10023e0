#pragma once
// Magnet links fetched through a debrid account: the download the account's service fetches
// first, its start as a transfer job and what the App keeps of the job while it runs. UI thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

namespace debrid_torrents {
struct ServiceStage;
}

namespace app {

// Adds (and with `start` starts, else queues) a download of the magnet link that the first debrid
// account fetches, named after the link's "dn" value inside `folder`. Nothing happens unless debrid
// takes torrents, an account is signed in and the text is a magnet link.
void add_torrent_via_debrid(App& app, std::string_view magnet, const std::filesystem::path& folder,
                            const settings::Category& category, bool start);

// The debrid branch of start_download: the transfer job of a download with a remote part.
void start_debrid_download(App& app, ListEntry& entry, bool open_window);

// Called by the job poll: the transfer id the service gave is kept in the remote part, so the
// next start continues the same transfer.
void keep_transfer_id(App& app, ListEntry& entry);

// Where the running transfer stands at the service, while the service still fetches the torrent.
[[nodiscard]] std::optional<debrid_torrents::ServiceStage> debrid_stage(const ListEntry& entry);

// The file name of a magnet link's download: its first "dn" value made safe, else "torrent".
[[nodiscard]] std::string magnet_file_name(std::string_view magnet);

// The magnet link a download carries; empty when it has none.
[[nodiscard]] std::string magnet_of(const ListEntry& entry);

}  // namespace app
