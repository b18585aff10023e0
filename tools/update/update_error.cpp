/*
 * Builds the tools' errors and puts them into English. The factories fill in the fields that
 * describe_error reads for their kind and leave the others empty. Those given an engine or adapter
 * error keep it in `engine` beside its English text, so the two describe the same failure.
 */
#include "tools/update/update_error.h"

#include <fmt/format.h>

namespace tools_update {

// These braces fill the members by position: kind, detail, name, found, minimum. Reordering the
// strings in the struct would still compile but put texts in the wrong fields.
ToolUpdateError ToolUpdateError::network(std::string text) { return {Kind::Network, std::move(text)}; }
ToolUpdateError ToolUpdateError::disk(std::string text) { return {Kind::Disk, std::move(text)}; }
ToolUpdateError ToolUpdateError::disk(const IoError& error) { return {Kind::Disk, error.message}; }
ToolUpdateError ToolUpdateError::not_signed() { return {Kind::NotSigned}; }
ToolUpdateError ToolUpdateError::bad_checksum() { return {Kind::BadChecksum}; }
ToolUpdateError ToolUpdateError::no_asset(std::string what) { return {Kind::NoAsset, std::move(what)}; }
ToolUpdateError ToolUpdateError::bad_release(std::string text) { return {Kind::BadRelease, std::move(text)}; }
// The empty braces hold the place of `detail`, so the text lands in `name`.
ToolUpdateError ToolUpdateError::wrong_program(std::string name) { return {Kind::WrongProgram, {}, std::move(name)}; }
ToolUpdateError ToolUpdateError::too_old(std::string name, std::string found, std::string minimum) {
  return {Kind::TooOld, {}, std::move(name), std::move(found), std::move(minimum)};
}
ToolUpdateError ToolUpdateError::no_key(std::string name) { return {Kind::NoKey, {}, std::move(name)}; }
ToolUpdateError ToolUpdateError::other(std::string text) { return {Kind::Other, std::move(text)}; }
ToolUpdateError ToolUpdateError::adapter(std::string text) { return {Kind::Adapter, std::move(text)}; }

// `engine` is left out, so an error made from plain text equals one made from an engine error with
// the same kind and text.
bool ToolUpdateError::operator==(const ToolUpdateError& other) const {
  return kind == other.kind && detail == other.detail && name == other.name && found == other.found &&
         minimum == other.minimum;
}

ToolUpdateError ToolUpdateError::network(const download::DownloadError& error) {
  return {.kind = Kind::Network, .detail = download::display_error(error), .engine = error};
}

ToolUpdateError ToolUpdateError::other(const download::DownloadError& error) {
  return {.kind = Kind::Other, .detail = download::display_error(error), .engine = error};
}

// `engine` can hold only a download error, so the adapter error is wrapped in one; `detail` takes
// the adapter's own wording.
ToolUpdateError ToolUpdateError::adapter(const net::AdapterError& error) {
  return {.kind = Kind::Adapter, .detail = net::display_adapter_error(error), .engine = download::DownloadError::Adapter{error}};
}

std::string describe_error(const ToolUpdateError& error) {
  using Kind = ToolUpdateError::Kind;
  // There is no default case, so compilers that check switches over enums can point out a kind
  // added without a text.
  switch (error.kind) {
    case Kind::Network:
      return "network: " + error.detail;
    case Kind::Disk:
      return "disk: " + error.detail;
    case Kind::NotSigned:
      return "the release's checksum list is not signed by its publisher's key";
    case Kind::BadChecksum:
      return "the downloaded program doesn't match its signed checksum";
    case Kind::NoAsset:
      return "the release has no " + error.detail;
    case Kind::BadRelease:
      return "unexpected release data: " + error.detail;
    case Kind::WrongProgram:
      return "this program isn't " + error.name;
    case Kind::TooOld:
      // With "tool", "1.0" and "2.0" this reads "tool 1.0 is too old: it needs 2.0 or newer".
      return fmt::format("{} {} is too old: it needs {} or newer", error.name, error.found, error.minimum);
    case Kind::NoKey:
      return fmt::format("no publisher key for {} is built into this program, so its releases can't be verified",
                         error.name);
    case Kind::Other:
    case Kind::Adapter:
      return error.detail;
  }
  // Reached only if `kind` holds a value outside the enumerators.
  return {};
}

}  // namespace tools_update
