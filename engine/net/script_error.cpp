/*
 * Turns a script failure into the text shown for it: fixed wording chosen by kind, except for a
 * raised exception, which speaks through its own detail.
 */
#include "engine/net/script_error.h"

namespace pac {

std::string script_error_text(const ScriptError& error) {
  switch (error.kind) {
    case ScriptError::Kind::NoRuntime: return "the script runtime can't be created";
    case ScriptError::Kind::NoContext: return "the script context can't be created";
    case ScriptError::Kind::Threw: return error.detail;
    case ScriptError::Kind::TimedOut: return "InternalError: interrupted";
    case ScriptError::Kind::NoFunction: return "the script has no FindProxyForURL";
    case ScriptError::Kind::NotText: return "TypeError: FindProxyForURL did not return a string";
    case ScriptError::Kind::NoUsableProxy: return "the script named no usable proxy";
  }
  // Reached only when kind holds a value outside the enumerators.
  return error.detail;
}

}  // namespace pac
