#pragma once
// The one answer the host writes for every frame it reads, as compact JSON in the member order the
// extension expects, and the 4-byte little-endian length in front of it. Pure, any thread.

#include "core/version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nmhost {

inline constexpr std::string_view kVersion = build::kVersion;

struct HostAnswer {
  bool ok = false;
  std::optional<std::string> error;
  std::optional<std::string> why;  // "too-large", "refused", "options", "not-running"
  std::optional<std::string> version;
  std::optional<std::string> types;
  std::optional<bool> capture;
  std::optional<std::string> excluded_sites;                   // `excludedSites`
  std::optional<std::vector<std::string>> excluded_addresses;  // `excludedAddresses`
  std::optional<bool> opened;
  std::optional<std::uint64_t> min_kb;        // `minKb`
  std::optional<std::string> capture_off;     // `captureOff`
  std::optional<std::string> declined;
  bool operator==(const HostAnswer&) const = default;
};

// `ok` alone.
HostAnswer ok_answer(bool ok = true);
// `ok` false with a why word and an error text only.
HostAnswer refusal_answer(std::string why, std::string error);

// {"ok":...} without white space; absent members left out.
std::string write_answer(const HostAnswer& answer);
// The length prefix and the bytes, as written to the browser.
std::string frame(std::string_view body);

}  // namespace nmhost
