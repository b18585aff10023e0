#pragma once
// The error of installing, updating and registering the external tools, and its English text.

#include "core/io_error.h"
#include "engine/download_error.h"
#include "engine/net/adapter_error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tools_update {

struct ToolUpdateError {
  enum class Kind : std::uint8_t {
    Network,       // "network: {detail}"
    Disk,          // "disk: {detail}"
    NotSigned,     // "the release's checksum list is not signed by its publisher's key"
    BadChecksum,   // "the downloaded program doesn't match its signed checksum"
    NoAsset,       // "the release has no {detail}"
    BadRelease,    // "unexpected release data: {detail}"
    WrongProgram,  // "this program isn't {name}"
    TooOld,        // "{name} {found} is too old: it needs {minimum} or newer"
    NoKey,         // "no publisher key for {name} is built into this program, so its releases can't be verified"
    Other,         // the detail alone (the engine's own download error text)
    Adapter,       // the adapter error's own text
  };
  Kind kind = Kind::Other;
  std::string detail{};
  std::string name{};
  std::string found{};
  std::string minimum{};
  // The engine's failure behind a Network, Other or Adapter error, when there is one, so that the
  // user's text can be made from it in the UI language; `detail` holds its English text.
  std::optional<download::DownloadError> engine{};

  static ToolUpdateError network(std::string text) { return {Kind::Network, std::move(text)}; }
  static ToolUpdateError network(const download::DownloadError& error);
  static ToolUpdateError disk(std::string text) { return {Kind::Disk, std::move(text)}; }
  static ToolUpdateError disk(const IoError& error) { return {Kind::Disk, error.message}; }
  static ToolUpdateError not_signed() { return {Kind::NotSigned}; }
  static ToolUpdateError bad_checksum() { return {Kind::BadChecksum}; }
  static ToolUpdateError no_asset(std::string what) { return {Kind::NoAsset, std::move(what)}; }
  static ToolUpdateError bad_release(std::string text) { return {Kind::BadRelease, std::move(text)}; }
  static ToolUpdateError wrong_program(std::string name) { return {Kind::WrongProgram, {}, std::move(name)}; }
  static ToolUpdateError too_old(std::string name, std::string found, std::string minimum) {
    return {Kind::TooOld, {}, std::move(name), std::move(found), std::move(minimum)};
  }
  static ToolUpdateError no_key(std::string name) { return {Kind::NoKey, {}, std::move(name)}; }
  static ToolUpdateError other(std::string text) { return {Kind::Other, std::move(text)}; }
  static ToolUpdateError other(const download::DownloadError& error);
  static ToolUpdateError adapter(std::string text) { return {Kind::Adapter, std::move(text)}; }
  static ToolUpdateError adapter(const net::AdapterError& error);
  // Equal kinds and texts; an engine failure is told by its English text in `detail`.
  bool operator==(const ToolUpdateError& other) const {
    return kind == other.kind && detail == other.detail && name == other.name && found == other.found &&
           minimum == other.minimum;
  }
};

[[nodiscard]] std::string describe_error(const ToolUpdateError& error);

}  // namespace tools_update
