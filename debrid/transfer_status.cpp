/*
 * Translates the services' own status records into the shared TransferState: progress, Ready or an
 * error. AllDebrid states are chosen by number and Premiumize states by word, and service text
 * passes through shown_text before it is reported. collect_files separately flattens AllDebrid's
 * file tree into a list.
 */
#include "debrid/transfer_status.h"

#include "debrid/shown_text.h"

namespace alldebrid {

using debrid::DebridErrorKind;

debrid::TransferState magnet_state(const AdMagnet& magnet) {
  // The unsigned cast turns a negative code into a huge one, so it can't pass as progress (3 or
  // below) and ends in the error at the bottom.
  const auto code = static_cast<std::uint64_t>(magnet.statusCode);
  std::string shown = debrid::shown_text(magnet.status);
  if (code <= 3) {
    // A size of 0 leaves the fraction unknown and avoids dividing by it.
    debrid::TransferProgress progress{.text = std::move(shown), .fraction_known = magnet.size != 0};
    if (progress.fraction_known) progress.fraction = static_cast<float>(magnet.downloaded) / static_cast<float>(magnet.size);
    return progress;
  }
  if (code == 4) return debrid::Ready{};
  if (code == 11) return debrid::DebridError(DebridErrorKind::of(DebridErrorKind::Code::FileUnavailable));
  if (code == 15) return debrid::DebridError(DebridErrorKind::of(DebridErrorKind::Code::TorrentUnavailable));
  return debrid::DebridError(
      DebridErrorKind::other(shown.empty() ? "error " + std::to_string(magnet.statusCode) : std::move(shown)));
}

void collect_files(const std::vector<AdNode>& nodes, const std::string& prefix, std::vector<debrid::TransferFile>& files) {
  for (const AdNode& node : nodes) {
    std::string path = prefix.empty() ? node.n : prefix + "/" + node.n;
    if (node.l) {
      files.push_back({.path = std::move(path), .link = *node.l, .size = node.s});
    } else {
      // A node without a link is treated as a folder: "Show" holding "e1.mkv" yields
      // "Show/e1.mkv", and an empty folder adds nothing.
      collect_files(node.e, path, files);
    }
  }
}

}  // namespace alldebrid

namespace premiumize {

debrid::TransferState transfer_state(const PmTransfer& transfer) {
  const std::string& word = transfer.status;
  if (word == "finished" || word == "seeding") return debrid::Ready{};
  if (word == "error" || word == "banned" || word == "deleted" || word == "timeout") {
    std::string message = transfer.message ? debrid::shown_text(*transfer.message) : std::string();
    // The status word stands in when the service sent no message or nothing of it can be shown.
    return debrid::DebridError(debrid::DebridErrorKind::other(message.empty() ? word : std::move(message)));
  }
  // Any word not listed above counts as still working, so a new status from the service keeps the
  // transfer waiting instead of failing it.
  debrid::TransferProgress progress{.text = debrid::shown_text(word), .fraction_known = transfer.progress.has_value()};
  if (transfer.progress) progress.fraction = static_cast<float>(*transfer.progress);
  return progress;
}

}  // namespace premiumize
