#pragma once
// How the error table turns its English templates into sentences. A program that shows a UI
// language sets the wording once at its start (translation, placeholder filling with direction
// isolates, its size texts: errors/ui_wording.h); until then, and in the command line, which
// loads no catalogue, the English templates are filled plainly and sizes come from the engine's
// size text. Any thread; set before the threads that show errors start.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace errors {

// (name, value); a value the sentence keeps left to right is wrapped in U+2066 ... U+2069.
using Values = std::vector<std::pair<std::string_view, std::string_view>>;

struct Wording {
  std::function<std::string(std::string_view english, const Values& values)> fill;
  std::function<std::string(std::uint64_t bytes)> size;
};

void set_wording(Wording wording);
// The wording in use before any is set.
[[nodiscard]] Wording plain_wording();

}  // namespace errors
