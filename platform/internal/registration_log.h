#pragma once
// The log module of the desktop registration.

#include "core/log.h"

namespace platform::internal {

inline logging::Logger registration_log() { return logging::get("zarodownload::win32"); }

}  // namespace platform::internal
