#pragma once
// Type-to-find in the download list: the typed letters, gathered while they come less than a
// second apart, find the next row whose file name begins with them; one letter typed again and
// again steps through the rows that begin with it. Pure.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace list {

inline constexpr double kFindPause = 1.0;  // seconds after which a new search begins

struct FindBuffer {
  std::string text{};  // lower case
  double time = 0;     // of the last typed text, seconds of the input clock
};

// The first row counting from `start` and going round whose lower-cased name begins with
// `search`; `name_of` gives the lower-cased name of a row.
[[nodiscard]] std::optional<std::size_t> find_typed_row(std::size_t start, std::size_t rows,
                                                        const std::function<std::string(std::size_t)>& name_of,
                                                        std::string_view search);
// Whether the buffer holds a character other than its first.
[[nodiscard]] bool typed_text_varies(std::string_view buffer);

// One frame's typed text: the row to select, if any. A lone space with an empty buffer is not a
// search (it belongs to the selection keys).
[[nodiscard]] std::optional<std::size_t> type_to_find(FindBuffer& buffer, std::string_view typed, double now,
                                                      std::optional<std::size_t> cursor, std::size_t rows,
                                                      const std::function<std::string(std::size_t)>& name_of);

}  // namespace list
