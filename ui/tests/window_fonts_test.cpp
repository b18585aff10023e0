// The toolkit's fonts in real windows (a private Xvfb): a language switch inside a frame while a
// dialog is open, dialogs opened afterwards, many dialogs opened and closed, and a dialog's
// toolkit-drawn texts in eight scripts (its screenshots are kept as artefacts).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/xvfb.h"
#include "ui/tests/main_window_test.h"
#include "ui/fonts/font_install.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/renderer/start_loop.h"
#include "ui/theme/apply_theme.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace {

using namespace renderer;

// What one window's frames saw of the fonts.
struct FontSight {
  int frames = 0;
  int frames_with_glyph = 0;
  bool first_frame_had_glyph = false;
  bool lost_font = false;  // a frame drew with a font not of the current set, or another atlas
  ImVec4 first_window_bg;    // the style of the first frame
  ImGuiContext* context = nullptr;
};

bool font_is_current() {
  return ImGui::GetIO().Fonts == fonts::shared_atlas() && ImGui::GetFont() == fonts::family_font(fonts::Family::ui);
}

// A dialog that draws `text` with the toolkit and notes whether its first character has a glyph.
class FontSeeingDialog : public window::AppFrame {
 public:
  FontSeeingDialog(FontSight& sight, std::string text, char32_t probe, std::string language = {})
      : sight_(sight), text_(std::move(text)), probe_(probe), language_(std::move(language)) {}
  void before_frame() override {
    if (!language_.empty()) fonts::install_fonts(language_, false, 13, 14);
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    sight_.context = ImGui::GetCurrentContext();
    const bool glyph = ImGui::GetFont()->FindGlyphNoFallback(static_cast<ImWchar>(probe_)) != nullptr;
    if (sight_.frames == 0) {
      sight_.first_frame_had_glyph = glyph;
      sight_.first_window_bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    }
    ++sight_.frames;
    if (glyph) ++sight_.frames_with_glyph;
    if (!font_is_current()) sight_.lost_font = true;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("dialog", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_MenuBar);
    if (ImGui::BeginMenuBar()) {
      ImGui::TextUnformatted(text_.c_str());
      ImGui::EndMenuBar();
    }
    ImGui::TextUnformatted(text_.c_str());
    char edit[256];
    fmt::format_to_n(edit, sizeof edit - 1, "{}", text_).out[0] = '\0';
    ImGui::InputText("##edit", edit, sizeof edit);
    ImGui::Selectable(text_.c_str());
    ImGui::Button(text_.c_str());
    ImGui::End();
  }

 private:
  FontSight& sight_;
  std::string text_;
  char32_t probe_;
  std::string language_;
};

using zdtest::dialog_options;

std::size_t resident_bytes() {
  std::ifstream in("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

class WindowFontsTest : public zdtest::MainWindowTest<> {
 protected:
  WindowFontsTest() : MainWindowTest("ui-window-fonts") {}

  // Runs the main window with `step` after a line of its own; the fonts start as the English set.
  static void run(RendererCode code, const std::function<bool(int)>& step) {
    run_steps(code, [&](int frame) {
      ImGui::TextUnformatted("Downloads");
      return step(frame);
    });
  }
};

class WindowFonts : public WindowFontsTest, public ::testing::WithParamInterface<RendererCode> {
 protected:
  void run(std::function<bool(int)> step) { WindowFontsTest::run(GetParam(), std::move(step)); }
};

TEST_P(WindowFonts, LanguageSwitchInsideAFrameReachesOpenAndLaterDialogs) {
  FontSight open_before, opened_after;
  std::uint64_t open_id = 0, later_id = 0;
  int switched_at = 0, frames_before_switch = 0;
  run([&](int frame) {
    if (frame == 1) open_id = window::open_window(dialog_options("Open dialog"), std::make_unique<FontSeeingDialog>(open_before, "हिन्दी", U'ह'));
    if (switched_at == 0 && open_before.frames >= 2) {
      // Inside the main window's frame, with the dialog open: the Hindi set is asked for.
      frames_before_switch = open_before.frames;
      EXPECT_TRUE(fonts::install_fonts("hi", false, 13, 14));
      switched_at = frame;
      later_id = window::open_window(dialog_options("Later dialog"), std::make_unique<FontSeeingDialog>(opened_after, "मराठी", U'म'));
    }
    if (opened_after.frames >= 3) {
      window::close_window(open_id);
      window::close_window(later_id);
      return true;
    }
    return false;
  });
  ASSERT_GT(switched_at, 0);
  EXPECT_EQ(open_before.frames_with_glyph, open_before.frames - frames_before_switch)
      << "the open dialog draws the new set from its first frame after the switch, and not before";
  EXPECT_TRUE(opened_after.first_frame_had_glyph) << "a dialog opened afterwards starts with the new set";
  EXPECT_FALSE(open_before.lost_font);
  EXPECT_FALSE(opened_after.lost_font);

  // Both dialogs had the theme from their first frame, not the toolkit's own dark look.
  ImGuiContext* reference = ImGui::CreateContext();
  theme::apply_theme(reference);
  ImGui::SetCurrentContext(reference);
  const ImVec4 themed = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  ImGuiStyle toolkit_dark;
  ImGui::StyleColorsDark(&toolkit_dark);
  theme::forget_visuals(reference);
  ImGui::DestroyContext(reference);
  ASSERT_NE(themed.x, toolkit_dark.Colors[ImGuiCol_WindowBg].x);
  for (const FontSight* sight : {&open_before, &opened_after}) {
    EXPECT_EQ(sight->first_window_bg.x, themed.x);
    EXPECT_EQ(sight->first_window_bg.y, themed.y);
    EXPECT_EQ(sight->first_window_bg.z, themed.z);
  }
}

// On OpenGL only: the SDL renderer takes its drivers' measure for each window, which makes 200
// windows slow, and its font texture is tested above.
TEST_F(WindowFontsTest, TwoHundredDialogsLoseNoFontAndKeepMemoryFlat) {
  constexpr int kDialogs = 200;
  std::vector<FontSight> sights(kDialogs);
  std::uint64_t open_id = 0;
  int opened = 0;
  std::uint64_t generation = 0;
  int tex_width = 0, tex_height = 0;
  std::size_t rss_early = 0, rss_late = 0;
  run(kOpenGl, [&](int) {
    // One dialog at a time: each draws two frames, then the next opens as it closes.
    if (opened > 0 && sights[opened - 1].frames < 2) return false;
    if (opened == 0) {
      generation = fonts::atlas_generation();
      tex_width = fonts::shared_atlas()->TexWidth;
      tex_height = fonts::shared_atlas()->TexHeight;
    }
    if (opened > 0) window::close_window(open_id);
    if (opened == 20) rss_early = resident_bytes();
    if (opened == kDialogs) {
      rss_late = resident_bytes();
      return true;
    }
    open_id = window::open_window(dialog_options(fmt::format("Dialog {}", opened)),
                                  std::make_unique<FontSeeingDialog>(sights[opened], "Файл Łódź … – €", U'Ф'));
    ++opened;
    return false;
  });
  ASSERT_EQ(opened, kDialogs);
  std::vector<ImGuiContext*> contexts;
  for (int i = 0; i < kDialogs; ++i) {
    EXPECT_TRUE(sights[i].first_frame_had_glyph) << "dialog " << i;
    EXPECT_FALSE(sights[i].lost_font) << "dialog " << i;
    contexts.push_back(sights[i].context);
  }
  EXPECT_EQ(fonts::atlas_generation(), generation) << "no dialog built an atlas";
  EXPECT_EQ(fonts::shared_atlas()->TexWidth, tex_width);
  EXPECT_EQ(fonts::shared_atlas()->TexHeight, tex_height);
  std::sort(contexts.begin(), contexts.end());
  const auto reused = contexts.end() - std::unique(contexts.begin(), contexts.end());
  RecordProperty("reused_context_addresses", static_cast<int>(reused));
  const double growth_mib = (static_cast<double>(rss_late) - static_cast<double>(rss_early)) / (1 << 20);
  RecordProperty("resident_growth_kib", static_cast<int>(growth_mib * 1024));
  // An atlas per dialog would grow by megabytes a dialog; the driver's own caches stay small.
  EXPECT_LT(growth_mib, 16.0) << "180 dialogs grew the resident size by " << growth_mib << " MiB";
}

struct ScriptCase {
  std::string_view language;
  std::string_view text;
  char32_t probe;
  bool built_aside = false;  // a set that takes seconds: the dialog draws from the old one meanwhile
};

// On OpenGL only, as each script's set takes a build; the SDL renderer's font texture is tested above.
TEST_F(WindowFontsTest, DialogTextsOfEveryScriptHaveEveryGlyph) {
  const ScriptCase cases[] = {
      {"ru", "Файл Правка Вид Загрузки… – €", U'Ф'},
      {"he", "קובץ עריכה תצוגה הורדות…", U'ק'},
      {"ja", "ファイル 編集 表示 ダウンロード…", U'フ', true},
      {"pl", "Plik Edycja Widok Pobrane… Łódź", U'Ł'},
      {"el", "Αρχείο Επεξεργασία Προβολή Λήψεις…", U'Α'},
      {"ar", "ملف تحرير عرض التنزيلات…", U'م'},
      {"hi", "फ़ाइल संपादन दृश्य डाउनलोड…", U'फ'},
      {"zh-hans", "文件 编辑 视图 下载…", U'文', true},
  };
  const auto folder = std::filesystem::path(ZD_UI_ARTEFACTS);
  std::filesystem::create_directories(folder);
  std::vector<FontSight> sights(std::size(cases));
  std::vector<std::string> missing(std::size(cases));
  std::size_t at = 0;
  std::uint64_t open_id = 0;
  run(kOpenGl, [&](int) {
    if (at == std::size(cases)) return true;
    const ScriptCase& c = cases[at];
    if (open_id == 0) {
      // The dialog installs its language's set in its hook, before its first frame.
      open_id = window::open_window(dialog_options(fmt::format("Dialog {}", c.language)),
                                    std::make_unique<FontSeeingDialog>(sights[at], std::string(c.text), c.probe,
                                                                   std::string(c.language)));
      return false;
    }
    if (sights[at].frames_with_glyph == 3) {
      // Every character of the text has a glyph in the font the dialog draws with.
      ImFont* font = fonts::family_font(fonts::Family::ui);
      const char* p = c.text.data();
      const char* end = p + c.text.size();
      while (p < end) {
        unsigned int ch = 0;
        p += ImTextCharFromUtf8(&ch, p, end);
        if (ch > ' ' && !font->FindGlyphNoFallback(static_cast<ImWchar>(ch))) missing[at] += fmt::format("U+{:04X} ", ch);
      }
      start_shot(fmt::format("Dialog {}", c.language), folder / fmt::format("dialog-{}.png", c.language));
    }
    next_case_once_shot(open_id, at);
    return false;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (!cases[i].built_aside) {
      EXPECT_TRUE(sights[i].first_frame_had_glyph) << cases[i].language << ": the set came before the first frame";
    }
    EXPECT_EQ(missing[i], "") << cases[i].language;
    EXPECT_TRUE(std::filesystem::exists(folder / fmt::format("dialog-{}.png", cases[i].language)));
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowFonts, ::testing::Values(kOpenGl, kAnyAdapter),
                         [](const auto& info) { return info.param == kOpenGl ? "OpenGl" : "SdlRenderer"; });

}  // namespace
