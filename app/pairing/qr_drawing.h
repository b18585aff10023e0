#pragma once
// The pairing address as a QR code drawn in text characters, for terminals: each character shows
// two module rows with the block characters, light modules drawn as ink, so the code reads when
// the terminal shows light text on a dark background.

#include <string>
#include <string_view>

namespace pairing {

// The smallest symbol of versions 1 to 40 that holds `text` at error-correction level L, with the
// level raised as far as that version allows. Rows are taken in pairs from two rows above the
// symbol; each line covers two modules of margin on either side and ends with a line feed. Empty
// when the text does not fit.
[[nodiscard]] std::string qr_drawing(std::string_view text);

}  // namespace pairing
