#pragma once
// Why a proxy auto-config script gave no usable answer. Its text is made where it is shown
// (script_error_text).

#include <cstdint>
#include <string>

namespace pac {

struct ScriptError {
  enum class Kind : std::uint8_t {
    NoRuntime,      // the script runtime could not be made
    NoContext,      // the script context could not be made
    Threw,          // the script or the engine running it raised an exception; `detail` is its text
    TimedOut,       // stopped at its time limit
    NoFunction,     // FindProxyForURL is missing or not a function
    NotText,        // FindProxyForURL returned something other than a string
    NoUsableProxy,  // the answer named neither DIRECT nor a proxy the client can use
  };
  Kind kind = Kind::Threw;
  std::string detail;
  bool operator==(const ScriptError&) const = default;
};

// "the script runtime can't be created", "the script context can't be created", the exception's
// text, "InternalError: interrupted", "the script has no FindProxyForURL",
// "TypeError: FindProxyForURL did not return a string", "the script named no usable proxy".
[[nodiscard]] std::string script_error_text(const ScriptError& error);

}  // namespace pac
