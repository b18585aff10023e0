#pragma once
// The invisible format characters (Unicode 16.0 general category Cf): direction controls, zero
// widths, soft hyphens, tags. A name made from outside text leaves them out, so what a list or a
// folder shows is what is there. Pure; any thread.

namespace unicode_format {

[[nodiscard]] bool is_format_char(char32_t cp);

}  // namespace unicode_format
