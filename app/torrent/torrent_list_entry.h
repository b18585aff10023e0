#pragma once
// A torrent download as an entry of the download list: the magnet link it carries as its address,
// which web addresses name a .torrent file, and the path the entry shows and opens. Pure; any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url.h"
#include "torrent/listed_torrent.h"

namespace torrents {

// "magnet:?xt=urn:btih:{hash}&dn={name}", the name form-encoded (a space as "+", every byte but
// letters, digits and "*-._" as %XX), then "&x.pe={peer}" for each of `peers` ("address:port" with
// a bracketed IPv6 address; other texts are left out), so the download keeps its link's peers.
[[nodiscard]] url::Url magnet_link(std::string_view hash, std::string_view name,
                                   const std::vector<std::string>& peers = {});

// Whether an http(s) address names a .torrent file: its path (query and fragment left out) ends in
// ".torrent", or the file name does (ASCII letter case ignored), or the content type before any ";"
// is application/x-bittorrent. Never for other schemes.
[[nodiscard]] bool looks_like_torrent_file(const url::Url& address, std::optional<std::string_view> file_name,
                                           std::optional<std::string_view> content_type);

// The path a torrent download shows and opens: the file itself when the torrent has exactly one
// (non-padding) file and it is chosen, else the torrent's output folder under `chosen_folder`.
// `files`: the chosen file numbers, none meaning all.
[[nodiscard]] std::filesystem::path list_target_path(const torrent::ListedTorrent& torrent,
                                                     const std::filesystem::path& chosen_folder,
                                                     const std::optional<std::vector<std::uint64_t>>& files);

}  // namespace torrents
