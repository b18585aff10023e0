#pragma once
// The engine tests' name for the shared scoped environment variable.

#include "testing/scoped_env.h"

namespace engine_test {

using fixture::ScopedEnv;

}  // namespace engine_test
