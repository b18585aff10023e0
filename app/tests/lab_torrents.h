#pragma once
// Torrents on loopback for the App's tests: sessions that find every torrent's peers at given
// loopback addresses, a seeder that has its torrent whole before the test goes on, and what the
// add-torrent window hands over.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/tests/step_until.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "testing/pattern.h"
#include "torrent/lab_session.h"
#include "torrent/torrent_create.h"
#include "torrent/torrent_session.h"

namespace zdtest {

inline torrent::SessionConfig loopback(const std::filesystem::path& home) {
  torrent::SessionConfig config;
  config.home = home;
  return config;
}

// A session opener for the torrent manager: loopback only, with `peers` for every torrent.
inline torrent::SessionOpener lab_opener(std::vector<std::string> peers = {}) {
  return [peers](const torrent::SessionConfig& config) { return torrent::open_lab_session(config, {.peers = peers}); };
}

// The App's torrents, their sessions on loopback finding every torrent at `peers`.
inline void open_lab_torrents(app::App& app, std::vector<std::string> peers = {}) {
  torrents::ensure_torrents(app);
  app.torrents->open_session = lab_opener(std::move(peers));
}

inline std::string peer_of(const torrent::TorrentSession& session) { return "127.0.0.1:" + std::to_string(session.port()); }

// Steps `app` until `session` has all of `hash` and seeds it: a peer that connects while the
// seeder is still checking its files is turned away, and the engine tries it again only a minute
// later.
inline bool seeds(app::App& app, torrent::TorrentSession& session, const std::string& hash) {
  return zdtest::step_until(
      app,
      [&] {
        const auto status = session.status(hash);
        return status && status->phase == torrent::TorrentPhase::Finished;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(20));
}

// A loopback seeder whose session lives in `home`, once it has all of `created` from `folder`
// and seeds it; null (with the step that failed) when it doesn't.
inline std::unique_ptr<torrent::TorrentSession> seeding(app::App& app, const std::filesystem::path& home,
                                                        const torrent::CreatedTorrent& created,
                                                        const std::filesystem::path& folder) {
  auto session = torrent::open_lab_session(loopback(home), {});
  if (!session) {
    ADD_FAILURE() << "the seeder's session did not open";
    return nullptr;
  }
  if (!(*session)->add(created.bytes, {.folder = folder})) {
    ADD_FAILURE() << "the seeder did not take the torrent";
    return nullptr;
  }
  if (!seeds(app, **session, created.info_hash)) {
    ADD_FAILURE() << "the seeder never had the whole torrent";
    return nullptr;
  }
  return std::move(*session);
}

// What the add-torrent window hands over for `created`: saved as `name` into `folder`, started now.
inline torrents::AddTorrentRequest request_for(const torrent::CreatedTorrent& created, std::string name,
                                               const std::filesystem::path& folder, std::uint64_t size = 0) {
  return {.torrent_bytes = created.bytes,
          .info_hash = created.info_hash,
          .name = std::move(name),
          .folder = folder,
          .size = size};
}

// The folder "set" in `data`: one.bin (200,000 bytes) and sub/two.bin (50,000).
inline std::filesystem::path write_set(const std::filesystem::path& data) {
  const auto root = data / "set";
  std::filesystem::create_directories(root / "sub");
  fixture::write_pattern_file(root / "one.bin", 200000);
  fixture::write_pattern_file(root / "sub" / "two.bin", 50000);
  return root;
}

}  // namespace zdtest
