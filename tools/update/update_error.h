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
  std::string detail;
  std::string name;
  std::string found;
  std::string minimum;
  // The engine's failure behind a Network, Other or Adapter error, when there is one, so that the
  // user's text can be made from it in the UI language; `detail` holds its English text.
  std::optional<download::DownloadError> engine;

  // The factories and the comparison are out of line: made here, their copies of the engine's
  // error would be instantiated by every unit that includes this header.
  static ToolUpdateError network(std::string text);
  static ToolUpdateError network(const download::DownloadError& error);
  static ToolUpdateError disk(std::string text);
  static ToolUpdateError disk(const IoError& error);
  static ToolUpdateError not_signed();
  static ToolUpdateError bad_checksum();
  static ToolUpdateError no_asset(std::string what);
  static ToolUpdateError bad_release(std::string text);
  static ToolUpdateError wrong_program(std::string name);
  static ToolUpdateError too_old(std::string name, std::string found, std::string minimum);
  static ToolUpdateError no_key(std::string name);
  static ToolUpdateError other(std::string text);
  static ToolUpdateError other(const download::DownloadError& error);
  static ToolUpdateError adapter(std::string text);
  static ToolUpdateError adapter(const net::AdapterError& error);
  // Equal kinds and texts; an engine failure is told by its English text in `detail`.
  bool operator==(const ToolUpdateError& other) const;
};

[[nodiscard]] std::string describe_error(const ToolUpdateError& error);

}  // namespace tools_update
