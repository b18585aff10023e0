// Standard headers that most units of the program parse: compiled once per target (ZD_PCH). Only
// standard headers belong here, so every file still includes what it uses from other libraries.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

