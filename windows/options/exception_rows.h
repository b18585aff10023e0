#pragma once
// The rows of the per-server connection exceptions table on the Options page of connections: the
// user's own exceptions, then the limits the engine learned by itself, marked "(auto)". UI thread
// (translation and number format).

#include <span>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "engine/transfer/learned_limit.h"

namespace options {

// The "Server" and the "Number" cell.
struct ExceptionRow {
  std::string server{};
  std::string number{};
  bool operator==(const ExceptionRow&) const = default;
};

// One row per user exception, in order (host as stored, count in plain digits), so a row's index
// below `user.size()` is that exception's index; then one row per learned limit whose host no user
// exception names (byte equality with ASCII letters folded, nothing else), its count in the UI
// language's number format inside the translated "{n} (auto)". Never fails; changes neither list.
[[nodiscard]] std::vector<ExceptionRow> exception_rows(std::span<const settings::ConnectionException> user,
                                                       std::span<const hosts::LearnedLimit> learned);

}  // namespace options
