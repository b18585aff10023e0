// Resident memory of the shaped text path: a real window paints 100,000 distinct strings (1,000 a
// frame, Latin, Cyrillic, Arabic and ever new CJK ideographs) and the program prints how much its
// resident size grew, beside the glyph cache's own figures. The count starts after a warm-up of
// frames like the measured ones but drawing their ideographs from a set of 4,000 only: the
// window's own start and the renderer's working set for such frames (thousands of quads over the
// atlas pages; with Mesa's software rasteriser tens of MiB) are not counted, while the glyph cache
// fills with the 20,000 ideographs inside the measured run. Needs an X display; run it through
// bench/glyph_memory.sh.
//
//   zd_glyph_bench [opengl|sdl] [strings, default 100000]
#include <imgui.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/utf8.h"
#include "ui/fonts/glyph_cache.h"
#include "ui/fonts/text_shaper.h"
#include "ui/text/glyph_atlas.h"
#include "ui/text/text_painter.h"
#include "ui/window/window_shell.h"

namespace {

constexpr int kPerFrame = 1000;
constexpr int kWarmUpFrames = 20;

// Resident size in MiB: all of it, the process's own memory, and mapped files (the font files).
struct Resident {
  double total = 0, anonymous = 0, files = 0;
  double heap = 0;  // what the program holds of the C heap, whatever the heap keeps from the system
};

Resident resident() {
  Resident r;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    const auto kib = [&line] { return std::atof(line.c_str() + line.find(':') + 1) / 1024.0; };
    if (line.starts_with("VmRSS:")) r.total = kib();
    if (line.starts_with("RssAnon:")) r.anonymous = kib();
    if (line.starts_with("RssFile:")) r.files = kib();
  }
  r.heap = static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
  return r;
}

// The n-th string: a word of a script, its number and four ideographs of the first `set` from
// U+4E00, never the same twice.
std::string distinct(long n, int set) {
  static const char* const words[] = {"Download ", "Загрузка ", "تنزيل ", "Ściąganie "};
  std::string s = words[n % 4] + std::to_string(n) + " ";
  for (int i = 0; i < 4; ++i) utf8::append(s, static_cast<char32_t>(0x4E00 + (n * 4 + i) % set));
  return s;
}

class Bench : public window::AppFrame {
 public:
  explicit Bench(long strings) : strings_(strings), shaper_(fonts::Family::tahoma, 12) {}
  void logic_step() override {}
  void ui_update() override {
    if (!painter_) painter_ = std::make_unique<text::TextPainter>(shaper_);
    // An idle window sleeps until an event: the bench asks for its next frame at once.
    window::repaint_after(std::chrono::milliseconds(0));
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < kPerFrame; ++i, ++painted_) {
      painter_->paint(list, 10 + static_cast<float>(i % 5) * 200, 20 + static_cast<float>(i / 5 % 40) * 16, distinct(painted_, frames_ < kWarmUpFrames ? 4000 : 20000),
                      palette::Colour::hex(0xe0e0e0));
    }
    if (++frames_ == kWarmUpFrames) {
      start_ = resident();
      painted_at_start_ = painted_;
    }
    if (frames_ > kWarmUpFrames && painted_ - painted_at_start_ >= strings_) {
      const Resident end = resident();
      std::printf("strings painted after warm-up: %ld (%d a frame, %d warm-up frames)\n", painted_ - painted_at_start_,
                  kPerFrame, kWarmUpFrames);
      std::printf("resident after warm-up:        %.1f MiB (own %.1f, files %.1f)\n", start_.total, start_.anonymous,
                  start_.files);
      std::printf("resident at the end:           %.1f MiB (own %.1f, files %.1f)\n", end.total, end.anonymous, end.files);
      std::printf("resident growth:               %.1f MiB (goal: under 16 MiB; own %.1f, files %.1f)\n",
                  end.total - start_.total, end.anonymous - start_.anonymous, end.files - start_.files);
      std::printf("heap in use:                   %.1f MiB growth (%.1f to %.1f)\n", end.heap - start_.heap, start_.heap,
                  end.heap);
      std::printf("glyph cache:                   %zu glyphs, %.1f of %.1f MiB, %llu rasterised\n",
                  fonts::glyph_cache().size(), static_cast<double>(fonts::glyph_cache().bytes()) / (1024.0 * 1024.0),
                  static_cast<double>(fonts::glyph_cache().budget()) / (1024.0 * 1024.0),
                  static_cast<unsigned long long>(fonts::glyph_cache().rasterised()));
      std::printf("window glyph atlas:            %zu pages of %d px\n", text::window_glyph_atlas().pages(),
                  text::window_glyph_atlas().page_size());
      window::request_close();
    }
  }

 private:
  long strings_;
  fonts::TextShaper shaper_;
  std::unique_ptr<text::TextPainter> painter_;
  long painted_ = 0, painted_at_start_ = 0;
  int frames_ = 0;
  Resident start_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string renderer = argc > 1 ? argv[1] : "opengl";
  const long strings = argc > 2 ? std::atol(argv[2]) : 100000;
  if (!fonts::TextShaper(fonts::Family::tahoma, 12).usable()) {
    std::fprintf(stderr, "no UI font installed\n");
    return 2;
  }
  window::WindowOptions options;
  options.app_id = "zarodownload";
  options.title = "glyph bench";
  options.inner_size = {1100, 700};
  const auto code = renderer == "sdl" ? renderer::RendererCode{renderer::kAnyAdapter} : renderer::kOpenGl;
  const auto ran = window::run_window(options, code, {}, [&](const window::CreationContext&)
                                          -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
    return std::make_unique<Bench>(strings);
  });
  if (!ran) {
    std::fprintf(stderr, "the window did not open: %s\n", ran.error().text.c_str());
    return 2;
  }
  std::printf("renderer: %s\n", renderer.c_str());
  return 0;
}
