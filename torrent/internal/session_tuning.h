#pragma once
// What a test session changes in the engine's settings and in every torrent it adds. Only the test
// library (torrent/lab_session.h) makes one, so the program's own sessions never carry it.

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/settings_pack.hpp>

namespace torrent::internal {

class SessionTuning {
 public:
  virtual ~SessionTuning() = default;
  // Runs on the settings built from the configuration, before the engine starts.
  virtual void tune(lt::settings_pack& pack) const = 0;
  // Runs on every torrent the session adds or brings back.
  virtual void add_peers(lt::add_torrent_params& params) const = 0;
  // Trackers on this computer are kept: the tracker rule is not applied to what is listed or added.
  [[nodiscard]] virtual bool keeps_local_trackers() const = 0;
};

}  // namespace torrent::internal
