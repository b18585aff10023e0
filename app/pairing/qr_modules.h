#pragma once
// A text as the modules of a QR code symbol for painting: error correction level M, raised as
// far as the same version allows, any version, the mode and mask chosen by the encoder. Pure.
#include <string_view>
#include <vector>

namespace pairing {

struct QrModules {
  int size = 0;             // modules per side; 0 when the text does not fit
  std::vector<bool> dark;   // row by row, size * size
  [[nodiscard]] bool at(int row, int column) const { return dark[static_cast<std::size_t>(row * size + column)]; }
};

[[nodiscard]] QrModules qr_modules(std::string_view text);

}  // namespace pairing
