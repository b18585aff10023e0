#pragma once
// The parsed command line of command-line mode: the global `--json` and `--data` and one record per
// command, fields in the order of the grammar and named by its argument ids.

#include "core/url.h"
#include "engine/net/dns_config.h"
#include "engine/files/hash.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {

struct Get {
  url::Url url{};
  std::filesystem::path output{};
  std::uint32_t connections = 0;
  std::vector<std::string> headers{};
  std::optional<verify::Hash> checksum{};
  dns::DnsConfig dns{};
  std::optional<std::string> adapter{};
  bool direct = false;
};
struct Status {};
struct InstallYtdlp {};
struct InstallFfmpeg {};
struct InstallGalleryDl {};
struct GalleryGet {
  std::string url{};
  std::filesystem::path output{};
  std::optional<std::uint64_t> limit{};
  std::optional<std::string> adapter{};
};
struct VideoInfo {
  std::string url{};
};
struct VideoGet {
  std::string url{};
  std::string format{};
  std::filesystem::path output{};
  std::string subs{};
  bool auto_subs = false;
  bool embed_subs = false;
  std::optional<std::string> adapter{};
};
struct PlaylistInfo {
  std::string url{};
  std::uint64_t from = 0;
  std::optional<std::uint64_t> count{};
};
struct PlaylistGet {
  std::string url{};
  std::string format{};
  std::filesystem::path output{};
  std::uint64_t from = 0;
  std::optional<std::uint64_t> count{};
};
struct TorrentCreate {
  std::filesystem::path path{};
  std::filesystem::path output{};
};
struct TorrentInfo {
  std::string source{};
};
struct TorrentGet {
  std::string source{};
  std::filesystem::path output{};
  std::optional<std::vector<std::uint64_t>> files{};  // absent without --files; never empty when given
  std::optional<std::uint64_t> seconds{};
  bool use_existing = false;
};
struct Pause {
  std::vector<std::uint64_t> ids{};
};
struct Start {
  std::vector<std::uint64_t> ids{};
};
struct Remove {
  std::vector<std::uint64_t> ids{};
};
struct Delete {
  std::vector<std::uint64_t> ids{};
};
struct Pair {};
struct Api {
  std::string state{};  // "on" or "off"
};
struct Resume {
  std::filesystem::path state{};
  std::uint32_t connections = 0;
  std::vector<std::string> headers{};
  bool direct = false;
};

// In the order of the grammar's command table.
using CliCommand = std::variant<Get, Status, InstallYtdlp, InstallFfmpeg, InstallGalleryDl, GalleryGet, VideoInfo,
                                VideoGet, PlaylistInfo, PlaylistGet, TorrentCreate, TorrentInfo, TorrentGet, Pause,
                                Start, Remove, Delete, Pair, Api, Resume>;

struct Cli {
  bool json = false;
  CliCommand command{};
  std::optional<std::filesystem::path> data{};  // the running app's data folder, as its --data named it
};

}  // namespace cli
