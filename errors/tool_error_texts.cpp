/*
 * Words the failures of external tools, one function for installs and updates and one for runs.
 * Both pick a template by the error's kind. Where the error carries a failure from the engine or
 * the network adapter, they pass it to the function that words that failure, so it reads the same
 * as in a download.
 */
#include "errors/error_texts.h"

#include "errors/internal/fill.h"

namespace errors {

using internal::fill;
using internal::ltr;

// Which fields are read depends on the kind: TooOld needs name, found and minimum, while Disk,
// NoAsset and BadRelease need detail.
std::string update_error_text(const tools_update::ToolUpdateError& error) {
  using Kind = tools_update::ToolUpdateError::Kind;
  switch (error.kind) {
    case Kind::Disk:
      // The system's own error code is kept here: it is what a report of a failed install needs.
      return fill("its files could not be written: {error}", {{"error", error.detail}});
    case Kind::NotSigned:
      return fill("the release's checksum list is not signed by its publisher's key");
    case Kind::BadChecksum:
      return fill("the downloaded program doesn't match its signed checksum");
    case Kind::NoAsset:
      // A file name such as "checksums.sha256", kept left to right in any language.
      return fill("the release has no {what}", {{"what", ltr(error.detail)}});
    case Kind::BadRelease:
      return fill("its release information is not as expected: {detail}", {{"detail", error.detail}});
    case Kind::WrongProgram:
      return fill("this program isn't {name}", {{"name", error.name}});
    case Kind::TooOld:
      return fill("{name} {version} is too old: Zaro needs {oldest} or newer",
                  {{"name", error.name}, {"version", error.found}, {"oldest", error.minimum}});
    case Kind::NoKey:
      return fill("no publisher key for {name} is built into this program, so its releases can't be verified",
                  {{"name", error.name}});
    case Kind::Network:
    case Kind::Other:
    case Kind::Adapter:
      // The engine's failure in the UI language; without one, the finished text that came.
      return error.engine ? user_error_text(*error.engine) : error.detail;
  }
  // Reached just for a kind value outside the enumeration's cases; the same holds for the return
  // that ends tool_run_error_text().
  return error.detail;
}

std::string tool_run_error_text(const proc::ToolError& error) {
  using Kind = proc::ToolError::Kind;
  switch (error.kind) {
    case Kind::Adapter:
      // The stored failure can be translated; the message is the fallback when there is none.
      return error.adapter_error ? adapter_error_text(*error.adapter_error) : error.message;
    case Kind::BadArgument:
      return fill("an argument contains a line break or NUL");
    case Kind::Start:
      // Cleaned because the reason ends the sentence: "Permission denied. (os error 13)" becomes
      // "Permission denied".
      return fill("could not start {tool}: {error}", {{"tool", error.tool}, {"error", clean_system_text(error.message)}});
    case Kind::TimedOut:
      return fill("{tool} took too long and was stopped", {{"tool", error.tool}});
    case Kind::TooLong:
      return fill("{tool} wrote too much and was stopped", {{"tool", error.tool}});
    case Kind::Failed:
      return fill("{tool} failed: {message}", {{"tool", error.tool}, {"message", ltr(error.message)}});
    case Kind::NotWeb:
      // For this kind, message holds the address itself.
      return fill("not an http or https address: {address}", {{"address", ltr(error.message)}});
  }
  return error.message;
}

}  // namespace errors
