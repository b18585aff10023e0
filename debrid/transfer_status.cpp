#include "debrid/transfer_status.h"

namespace alldebrid {

using debrid::DebridErrorKind;

debrid::TransferState magnet_state(const AdMagnet& magnet) {
  const auto code = static_cast<std::uint64_t>(magnet.statusCode);
  if (code <= 3) {
    debrid::TransferProgress progress{.text = magnet.status, .fraction_known = magnet.size != 0};
    if (progress.fraction_known) progress.fraction = static_cast<float>(magnet.downloaded) / static_cast<float>(magnet.size);
    return progress;
  }
  if (code == 4) return debrid::Ready{};
  if (code == 11) return debrid::DebridError(DebridErrorKind::of(DebridErrorKind::Code::FileUnavailable));
  if (code == 15) return debrid::DebridError(DebridErrorKind::of(DebridErrorKind::Code::TorrentUnavailable));
  return debrid::DebridError(
      DebridErrorKind::other(magnet.status.empty() ? "error " + std::to_string(magnet.statusCode) : magnet.status));
}

void collect_files(const std::vector<AdNode>& nodes, const std::string& prefix, std::vector<debrid::TransferFile>& files) {
  for (const AdNode& node : nodes) {
    std::string path = prefix.empty() ? node.n : prefix + "/" + node.n;
    if (node.l) {
      files.push_back({.path = std::move(path), .link = *node.l, .size = node.s});
    } else {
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
    const bool has_message = transfer.message && !transfer.message->empty();
    return debrid::DebridError(debrid::DebridErrorKind::other(has_message ? *transfer.message : word));
  }
  debrid::TransferProgress progress{.text = word, .fraction_known = transfer.progress.has_value()};
  if (transfer.progress) progress.fraction = static_cast<float>(*transfer.progress);
  return progress;
}

}  // namespace premiumize
