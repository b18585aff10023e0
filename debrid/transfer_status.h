#pragma once
// What one status check of a transfer at a debrid service says: still working (with the service's
// words and, when known, the fraction done), ready with its files, or failed.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "debrid/debrid_error.h"
#include "store/debrid_answers.h"

namespace debrid {

struct TransferFile {
  std::string path;  // inside the transfer, parts separated by '/' (or '\' as the service gave it)
  std::string link;
  std::uint64_t size = 0;
  bool operator==(const TransferFile&) const = default;
};
struct ReadyTransfer {
  std::string name;
  std::vector<TransferFile> files;
  bool operator==(const ReadyTransfer&) const = default;
};
struct TransferProgress {
  std::string text;
  bool fraction_known = false;
  float fraction = 0;
  bool operator==(const TransferProgress&) const = default;
};
using TransferStatus = std::variant<TransferProgress, ReadyTransfer, DebridError>;

// A service's verdict on one transfer before its files are listed.
struct Ready {
  bool operator==(const Ready&) const = default;
};
using TransferState = std::variant<TransferProgress, Ready, DebridError>;

}  // namespace debrid

namespace alldebrid {
[[nodiscard]] debrid::TransferState magnet_state(const AdMagnet& magnet);
// Appends the files of the tree depth first, each named by its folders and its own name.
void collect_files(const std::vector<AdNode>& nodes, const std::string& prefix, std::vector<debrid::TransferFile>& files);
}  // namespace alldebrid

namespace premiumize {
[[nodiscard]] debrid::TransferState transfer_state(const PmTransfer& transfer);
}  // namespace premiumize
