// The toolkit's font atlas: for each kind of font set, the time to build it, its texture's size and
// the bytes it holds (the glyph coverage and the RGBA copy the windows upload), then the resident
// size after each (it keeps what the largest set before it took, as the allocator holds on to freed
// memory) and before and after 200 toolkit contexts are made and dropped around it.
//
//   build/ui/zd_font_atlas_bench
#include <imgui.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ui/fonts/font_install.h"

namespace {

double resident_mib() {
  std::ifstream in("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

int glyph_count() {
  int n = 0;
  for (const ImFont* font : fonts::shared_atlas()->Fonts) n += font->Glyphs.Size;
  return n;
}

void measure(const char* label, const char* code, bool all) {
  fonts::install_fonts("", false, 1, 1);  // a different set first, so that the next one builds
  const auto start = std::chrono::steady_clock::now();
  fonts::install_fonts(code, all, 13, 14);
  fonts::wait_for_fonts();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ImFontAtlas* atlas = fonts::shared_atlas();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  const double alpha_mib = static_cast<double>(width) * height / (1 << 20);
  std::printf("%-28s build %5.0f ms  texture %4dx%-4d  glyphs %6d  coverage %4.1f MiB + RGBA %5.1f MiB  resident %5.0f MiB\n",
              label, ms, width, height, glyph_count(), alpha_mib, 4 * alpha_mib, resident_mib());
}

}  // namespace

int main() {
  measure("English", "en", false);
  measure("Russian", "ru", false);
  measure("Hindi (Indic group)", "hi", false);
  measure("Japanese", "ja", false);
  measure("Chinese (simplified)", "zh-hans", false);
  measure("Chinese (traditional)", "zh-hant", false);
  measure("Korean", "ko", false);
  measure("every group, whole ranges", "en", true);
  // The language chooser's set: the other languages need only their own names.
  fonts::set_all_languages_texts({"አማርኛ", "العربية", "অসমীয়া", "ᏣᎳᎩ", "Ελληνικά", "ગુજરાતી", "עברית", "हिन्दी",
                                  "Հայերեն", "日本語", "ქართული", "ខ្មែរ", "ಕನ್ನಡ", "한국어", "ລາວ", "മലയാളം", "ଓଡ଼ିଆ",
                                  "ਪੰਜਾਬੀ", "Русский", "தமிழ்", "తెలుగు", "ไทย", "简体中文", "繁體中文"});
  measure("language chooser (names)", "en", true);

  fonts::install_fonts("ru", false, 13, 14);
  const double before = resident_mib();
  for (int i = 0; i < 200; ++i) {
    ImGuiContext* context = ImGui::CreateContext(fonts::shared_atlas());
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(320, 200);
    ImGui::NewFrame();
    ImGui::TextUnformatted("Файл");
    ImGui::Render();
    ImGui::DestroyContext(context);
  }
  std::printf("200 contexts made and dropped: resident %.1f MiB -> %.1f MiB\n", before, resident_mib());
  return 0;
}
