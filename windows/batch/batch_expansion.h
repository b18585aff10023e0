#pragma once
// The series a batch pattern makes: the address with one asterisk, the asterisk replaced by each
// letter or zero-padded number from From to To, each text read as a typed address and kept when
// the engine downloads its scheme; or, without an asterisk, the two or more addresses of a list
// pasted into the box. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/batch/batch_form.h"

namespace batch {

inline constexpr std::uint64_t kMaxSeries = 100'000;

// An unsigned decimal number of at most 64 bits: an optional "+", then digits only.
[[nodiscard]] std::optional<std::uint64_t> read_unsigned(std::string_view text);
// The zero padding of the numbers: 1 when the size does not read or is 0, at most 10.
[[nodiscard]] std::uint32_t wildcard_width(std::string_view size);

// The addresses of the series (or of the pasted list), or the first of the pattern's errors (English).
[[nodiscard]] BatchExpansion expand_pattern(const BatchInputs& inputs);

// The form's expansion, made again only when one of its five inputs changed since the last one.
const BatchExpansion& current_expansion(BatchForm& form);

}  // namespace batch
