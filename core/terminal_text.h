#pragma once
// Text from outside (a torrent's name, a server's words) on its way to a terminal: its control
// characters escaped, so that it can neither move the cursor, recolour, retitle or ring the
// terminal nor start lines of its own, and its direction controls, so that it can't make a name
// read backwards. Pure; any thread.
#include <string>
#include <string_view>

namespace terminal {

// C0 controls and DEL as "\x1b", C1 controls (U+0080..U+009F) as "\u009b", the bidirectional
// embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069) as "\u202e"; the rest
// unchanged.
[[nodiscard]] std::string escape_controls(std::string_view text);

}  // namespace terminal
