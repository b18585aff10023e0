#include "torrent/torrent_session.h"

#include "torrent/name_safety.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <unicode/unistr.h>

#include <fmt/format.h>

#include <thread>

namespace torrent {
namespace {

using namespace std::chrono_literals;

std::string lossy_utf8(lt::string_view bytes) {
  const icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::string hex_of(const lt::sha1_hash& hash) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char byte : hash) {
    out += kHex[(static_cast<unsigned char>(byte) >> 4) & 0xF];
    out += kHex[static_cast<unsigned char>(byte) & 0xF];
  }
  return out;
}

// A torrent key: 40 hexadecimal digits in either case.
std::optional<lt::sha1_hash> parse_key(std::string_view text) {
  if (text.size() != 40) return std::nullopt;
  lt::sha1_hash hash;
  for (std::size_t i = 0; i < 20; ++i) {
    int value = 0;
    for (const char c : text.substr(i * 2, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else {
        return std::nullopt;
      }
    }
    hash[static_cast<int>(i)] = static_cast<char>(value);
  }
  return hash;
}

// The engine's error with each underlying cause after ": ".
std::string full_text(const lt::error_code& ec) { return ec.message(); }

// The file list as the torrent names it, before the engine tidies any name.
std::optional<std::vector<NamedFile>> raw_files(const lt::bdecode_node& info) {
  const auto name_node = info.dict_find_string("name.utf-8") ? info.dict_find_string("name.utf-8")
                                                             : info.dict_find_string("name");
  std::vector<NamedFile> files;
  const auto list = info.dict_find_list("files");
  if (!list) {
    std::string name = name_node ? lossy_utf8(name_node.string_value()) : std::string();
    files.push_back({{name.empty() ? std::string("torrent-content") : std::move(name)}, false});
    return files;
  }
  for (int i = 0; i < list.list_size(); ++i) {
    const auto file = list.list_at(i);
    if (file.type() != lt::bdecode_node::dict_t) return std::nullopt;
    auto path = file.dict_find_list("path.utf-8");
    if (!path) path = file.dict_find_list("path");
    NamedFile out;
    out.padding = file.dict_find_string_value("attr").find('p') != std::string_view::npos;
    if (path) {
      for (int j = 0; j < path.list_size(); ++j) out.components.push_back(lossy_utf8(path.list_string_value_at(j)));
    }
    files.push_back(std::move(out));
  }
  return files;
}

std::expected<std::shared_ptr<lt::torrent_info>, TorrentError> checked_info(const std::string& bytes) {
  lt::error_code ec;
  const lt::bdecode_node root = lt::bdecode(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec);
  if (ec || root.type() != lt::bdecode_node::dict_t) return std::unexpected(TorrentError::not_torrent());
  const auto info_node = root.dict_find_dict("info");
  if (!info_node) return std::unexpected(TorrentError::not_torrent());
  auto info = std::make_shared<lt::torrent_info>(root, ec);
  if (ec) return std::unexpected(other_error(ec.message()));
  const auto files = raw_files(info_node);
  if (!files) return std::unexpected(other_error("the torrent's file list is damaged"));
  if (auto problem = find_unsafe_file(*files, true, true)) {
    return std::unexpected(TorrentError::unsafe_name(std::move(problem->first), std::string(problem->second)));
  }
  return info;
}

// The .torrent bytes of metadata the engine holds: its info section as it came, with the trackers.
std::string metainfo_bytes(const lt::torrent_info& info) {
  lt::entry metainfo(lt::entry::dictionary_t);
  if (!info.trackers().empty()) {
    lt::entry::list_type tiers;
    for (const auto& tracker : info.trackers()) tiers.emplace_back(lt::entry::list_type{lt::entry(tracker.url)});
    metainfo["announce-list"] = std::move(tiers);
  }
  const auto section = info.info_section();
  metainfo["info"] = lt::entry::preformatted_type(section.begin(), section.end());
  std::string bytes;
  lt::bencode(std::back_inserter(bytes), metainfo);
  return bytes;
}

ListedTorrent listing_of(const lt::torrent_info& info, std::string bytes) {
  ListedTorrent out;
  out.info_hash = hex_of(info.info_hashes().get_best());
  out.name = info.name().empty() ? out.info_hash : info.name();
  const auto& storage = info.files();
  const bool multi = storage.num_files() > 1 || info.info_section().size() == 0 ||
                     lt::bdecode(info.info_section()).dict_find_list("files");
  for (const auto index : storage.file_range()) {
    TorrentFile file;
    std::string path = storage.file_path(index);
    if (multi) {
      // The engine's paths start with the torrent's name; ours are inside the torrent.
      const auto slash = path.find('/');
      if (slash != std::string::npos) path.erase(0, slash + 1);
    }
    file.path = std::move(path);
    file.length = static_cast<std::uint64_t>(storage.file_size(index));
    file.padding = storage.pad_file_at(index);
    out.files.push_back(std::move(file));
  }
  out.torrent_bytes = std::move(bytes);
  return out;
}

std::optional<lt::tcp::endpoint> parse_peer(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  lt::error_code ec;
  const auto address = lt::make_address(host, ec);
  if (ec) return std::nullopt;
  unsigned port = 0;
  for (const char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9' || (port = port * 10 + static_cast<unsigned>(c - '0')) > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return lt::tcp::endpoint(address, static_cast<std::uint16_t>(port));
}

std::string peer_text(const lt::tcp::endpoint& endpoint) {
  if (endpoint.address().is_v6()) return fmt::format("[{}]:{}", endpoint.address().to_string(), endpoint.port());
  return fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
}

}  // namespace

const char* phase_name(TorrentPhase phase) {
  switch (phase) {
    case TorrentPhase::Checking:
      return "checking";
    case TorrentPhase::Downloading:
      return "downloading";
    case TorrentPhase::Finished:
      return "finished";
    case TorrentPhase::Paused:
      return "paused";
    case TorrentPhase::Error:
      return "error";
  }
  return "error";
}

std::optional<TorrentError> check_torrent_bytes(const std::string& bytes) {
  auto info = checked_info(bytes);
  if (!info) return std::move(info.error());
  return std::nullopt;
}

std::optional<std::string> info_hash_of(const std::string& bytes) {
  lt::error_code ec;
  const lt::torrent_info info(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec,
                              lt::from_span);
  if (ec) return std::nullopt;
  return hex_of(info.info_hashes().get_best());
}

struct TorrentSession::Impl {
  std::filesystem::path default_folder;
  lt::session session;

  explicit Impl(lt::session_params params, std::filesystem::path folder)
      : default_folder(std::move(folder)), session(std::move(params)) {}

  std::optional<lt::torrent_handle> find(const std::string& key) {
    const auto hash = parse_key(key);
    if (!hash) return std::nullopt;
    auto handle = session.find_torrent(*hash);
    if (!handle.is_valid()) return std::nullopt;
    return handle;
  }
};

TorrentSession::TorrentSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TorrentSession::~TorrentSession() = default;

std::expected<std::unique_ptr<TorrentSession>, TorrentError> TorrentSession::open(const SessionConfig& config) {
  std::error_code ec;
  const auto folder = config.home / "unsorted";
  std::filesystem::create_directories(config.home / "session", ec);
  if (!ec) std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(other_error(ec.message()));

  lt::settings_pack pack;
  pack.set_str(lt::settings_pack::user_agent, "ZaroDownload/0.5");
  pack.set_int(lt::settings_pack::alert_mask, lt::alert_category::error | lt::alert_category::status);
  const bool outside = !config.loopback_only;
  pack.set_bool(lt::settings_pack::enable_dht, outside && config.dht);
  pack.set_bool(lt::settings_pack::enable_lsd, outside && config.local_discovery);
  pack.set_bool(lt::settings_pack::enable_upnp, outside && config.port_mapping);
  pack.set_bool(lt::settings_pack::enable_natpmp, outside && config.port_mapping);
  pack.set_bool(lt::settings_pack::ssrf_mitigation, true);
  if (config.loopback_only) {
    pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
  } else {
    pack.set_str(lt::settings_pack::listen_interfaces, "0.0.0.0:0,[::]:0");
  }
  if (!config.incoming) pack.set_bool(lt::settings_pack::incoming_starts_queued_torrents, false);
  try {
    return std::unique_ptr<TorrentSession>(new TorrentSession(std::make_unique<Impl>(lt::session_params(pack), folder)));
  } catch (const std::exception& e) {
    return std::unexpected(other_error(e.what()));
  }
}

std::uint16_t TorrentSession::port() const { return impl_->session.listen_port(); }

std::expected<ListedTorrent, TorrentError> TorrentSession::list(const TorrentSource& source,
                                                               std::chrono::milliseconds limit) {
  if (source.kind == TorrentSource::Kind::TorrentBytes) {
    auto info = checked_info(source.data);
    if (!info) return std::unexpected(std::move(info.error()));
    return listing_of(**info, source.data);
  }

  lt::error_code ec;
  lt::add_torrent_params params = lt::parse_magnet_uri(source.data, ec);
  if (ec) {
    const std::string text = full_text(ec);
    if (text.find("decoding torrent") != std::string::npos || text.find("valid magnet") != std::string::npos ||
        ec == lt::errors::missing_info_hash_in_uri) {
      return std::unexpected(TorrentError::not_torrent());
    }
    return std::unexpected(other_error(text));
  }
  std::vector<std::string> peers;
  for (const auto& peer : params.peers) peers.push_back(peer_text(peer));
  params.save_path = impl_->default_folder.string();
  // Nothing is written while the metadata is fetched.
  params.flags |= lt::torrent_flags::upload_mode;
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  const auto handle = impl_->session.add_torrent(std::move(params), ec);
  if (ec) return std::unexpected(other_error(full_text(ec)));

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::shared_ptr<const lt::torrent_info> info;
  const auto note_peers = [&] {
    std::vector<lt::peer_info> connected;
    handle.get_peer_info(connected);
    for (const auto& peer : connected) {
      auto text = peer_text(peer.ip);
      if (std::find(peers.begin(), peers.end(), text) == peers.end()) peers.push_back(std::move(text));
    }
  };
  for (;;) {
    note_peers();
    info = handle.torrent_file();
    if (info && info->is_valid()) {
      note_peers();
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      impl_->session.remove_torrent(handle);
      return std::unexpected(TorrentError::no_file_list());
    }
    std::this_thread::sleep_for(50ms);
  }
  impl_->session.remove_torrent(handle);
  std::string bytes = metainfo_bytes(*info);
  auto checked = checked_info(bytes);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto listed = listing_of(**checked, std::move(bytes));
  listed.peers = std::move(peers);
  return listed;
}

std::expected<std::string, TorrentError> TorrentSession::add(const std::string& bytes, const AddOptions& options) {
  auto info = checked_info(bytes);
  if (!info) return std::unexpected(std::move(info.error()));
  const std::string expected = hex_of((*info)->info_hashes().get_best());
  const auto listed = listing_of(**info, {});

  lt::add_torrent_params params;
  params.ti = *info;
  params.save_path = options.folder.string();
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  if (options.start_paused) params.flags |= lt::torrent_flags::paused;
  const auto& storage = params.ti->files();
  // Our folder already carries the torrent's name: the files go straight into it.
  if (storage.num_files() > 1 || lt::bdecode(params.ti->info_section()).dict_find_list("files")) {
    for (const auto index : storage.file_range()) {
      params.renamed_files[index] = listed.files[static_cast<std::size_t>(static_cast<int>(index))].path;
    }
  }
  if (options.files) {
    params.file_priorities.assign(static_cast<std::size_t>(storage.num_files()), lt::dont_download);
    for (const auto number : *options.files) {
      if (number < params.file_priorities.size()) params.file_priorities[number] = lt::default_priority;
    }
  }
  for (const auto& peer : options.peers) {
    if (const auto endpoint = parse_peer(peer)) params.peers.push_back(*endpoint);
  }
  lt::error_code ec;
  const auto handle = impl_->session.add_torrent(std::move(params), ec);
  if (ec) return std::unexpected(other_error(ec.message()));
  const std::string answered = hex_of(handle.info_hashes().get_best());
  if (answered != expected) {
    return std::unexpected(other_error(fmt::format("the session answered with another torrent ({}) for {}", answered, expected)));
  }
  return expected;
}

std::expected<TorrentStatus, TorrentError> TorrentSession::status(const std::string& info_hash) {
  const auto handle = impl_->find(info_hash);
  if (!handle) return std::unexpected(TorrentError::not_in_list());
  const lt::torrent_status st = handle->status();
  TorrentStatus out;
  switch (st.state) {
    case lt::torrent_status::checking_files:
    case lt::torrent_status::checking_resume_data:
      out.phase = TorrentPhase::Checking;
      break;
    case lt::torrent_status::finished:
    case lt::torrent_status::seeding:
      out.phase = TorrentPhase::Finished;
      break;
    default:
      out.phase = TorrentPhase::Downloading;
      break;
  }
  if (out.phase != TorrentPhase::Finished && (st.flags & lt::torrent_flags::paused)) out.phase = TorrentPhase::Paused;
  if (st.errc) {
    out.phase = TorrentPhase::Error;
    out.error = st.errc.message();
  }
  out.downloaded = static_cast<std::uint64_t>(std::max<std::int64_t>(st.total_wanted_done, 0));
  out.size = static_cast<std::uint64_t>(std::max<std::int64_t>(st.total_wanted, 0));
  out.download_rate = st.download_payload_rate;
  out.peers = static_cast<std::uint64_t>(std::max(st.num_peers, 0));
  out.peers_seen = static_cast<std::uint64_t>(std::max(st.list_peers, 0));
  return out;
}

std::expected<void, TorrentError> TorrentSession::pause(const std::string& info_hash) {
  const auto handle = impl_->find(info_hash);
  if (!handle) return std::unexpected(TorrentError::not_in_list());
  handle->unset_flags(lt::torrent_flags::auto_managed);
  handle->pause();
  return {};
}

void TorrentSession::stop() {
  impl_->session.pause();
  auto proxy = impl_->session.abort();
  std::this_thread::sleep_for(1s);
}

}  // namespace torrent
