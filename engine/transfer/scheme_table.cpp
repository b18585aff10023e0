/*
 * Maps address schemes to transfers through one constant table, read by both the listing and the
 * lookup, so a new row reaches both.
 */
#include "engine/transfer/scheme_table.h"

#include <array>

namespace download {
namespace {

constexpr std::array kSchemes{
    SchemeRow{"http", TransferKind::Http}, SchemeRow{"https", TransferKind::Http},
    SchemeRow{"ftp", TransferKind::Ftp},   SchemeRow{"ftps", TransferKind::Ftp},
    SchemeRow{"ftpes", TransferKind::Ftp},
};

}  // namespace

std::span<const SchemeRow> download_schemes() { return kSchemes; }

// The match is exact and case-sensitive: "ftp" gives Ftp, "FTP" gives nullopt.
std::optional<TransferKind> transfer_for(std::string_view scheme) {
  for (const auto& row : kSchemes) {
    if (row.scheme == scheme) return row.transfer;
  }
  return std::nullopt;
}

}  // namespace download
