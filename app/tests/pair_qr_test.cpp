// The pairing QR drawing read back the way a phone would: the text characters turned into modules
// again, drawn to a PNG (dark modules black, four modules of white around) and decoded by zbarimg.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pairing/qr_drawing.h"
#include "testing/child_process.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One line's characters as (upper dark, lower dark) pairs; empty on a character that is not one
// of the four the drawing uses.
std::vector<std::pair<bool, bool>> cells_of(const std::string& line) {
  std::vector<std::pair<bool, bool>> cells;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      cells.emplace_back(true, true);
      ++i;
    } else if (line.compare(i, 3, "\u2588") == 0) {
      cells.emplace_back(false, false);
      i += 3;
    } else if (line.compare(i, 3, "\u2580") == 0) {
      cells.emplace_back(false, true);
      i += 3;
    } else if (line.compare(i, 3, "\u2584") == 0) {
      cells.emplace_back(true, false);
      i += 3;
    } else {
      return {};
    }
  }
  return cells;
}

// Module rows back from the drawing (margins included).
std::vector<std::vector<bool>> modules_of(const std::string& drawing) {
  std::vector<std::vector<bool>> rows;
  for (const auto& line : lines_of(drawing)) {
    std::vector<bool> upper, lower;
    for (const auto& [u, l] : cells_of(line)) {
      upper.push_back(u);
      lower.push_back(l);
    }
    rows.push_back(upper);
    rows.push_back(lower);
  }
  return rows;
}

void write_png(const fs::path& file, const std::vector<std::vector<bool>>& modules) {
  constexpr int kScale = 6, kQuiet = 4;
  const int width = static_cast<int>(modules.front().size());
  const int height = static_cast<int>(modules.size());
  const int pixels_w = (width + 2 * kQuiet) * kScale, pixels_h = (height + 2 * kQuiet) * kScale;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, pixels_w, pixels_h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(pixels_w));
  for (int y = 0; y < pixels_h; ++y) {
    const int my = y / kScale - kQuiet;
    for (int x = 0; x < pixels_w; ++x) {
      const int mx = x / kScale - kQuiet;
      const bool dark = my >= 0 && my < height && mx >= 0 && mx < width && modules[my][mx];
      row[static_cast<std::size_t>(x)] = dark ? 0 : 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

TEST(PairQr, TheDrawingDecodesToItsText) {
  const auto zbarimg = fixture::find_program({}, "zbarimg");
  if (!zbarimg) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
  const std::string texts[] = {
      "https://192.168.1.20:8463/#pair=12345678",
      "https://[fe80::1]:8463/#pair=00000001",
      "https://remote.example.org:443/#pair=87654321",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const auto drawing = pairing::qr_drawing(text);
    const auto lines = lines_of(drawing);
    ASSERT_FALSE(lines.empty());
    // N modules wide: (N + 5) / 2 lines of N + 4 characters, the first all full blocks.
    const auto first = cells_of(lines.front());
    const std::size_t n = first.size() - 4;
    EXPECT_EQ(n % 2, 1U);
    EXPECT_EQ(lines.size(), (n + 5) / 2);
    for (const auto& line : lines) EXPECT_EQ(cells_of(line).size(), n + 4);
    for (const auto& [upper, lower] : first) EXPECT_FALSE(upper || lower);
    EXPECT_TRUE(drawing.ends_with('\n'));

    const fs::path png = zdtest::root() / "pair-qr.png";
    write_png(png, modules_of(drawing));
    const fs::path output = zdtest::root() / "zbarimg.out";
    ASSERT_EQ(fixture::run_child({zbarimg->string(), "--raw", "-q", png.string()}, output, ""), 0)
        << fixture::read_text_file(output);
    // Only the decoded text is on standard output; the rest (stderr) is the reader's own chatter.
    const auto decoded = lines_of(fixture::read_text_file(output));
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.back(), text);
  }
}

TEST(PairQr, TextTooLongForAnySymbolDrawsNothing) {
  EXPECT_EQ(pairing::qr_drawing(std::string(8000, 'x')), "");
}

}  // namespace
