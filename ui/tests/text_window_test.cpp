// Shaped texts and the zoom in real windows (a private Xvfb): the zoom doubles a label and a
// button in every window and a zoom key in a dialog reaches the main window; a Japanese set builds
// while the windows go on drawing; a probe window's labels, wrapped paragraph and cut text in five
// languages (its screenshots are kept as artefacts).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/fonts/font_install.h"
#include "ui/paint/full_text.h"
#include "ui/paint/text_item.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/main_window_test.h"
#include "ui/text/style_shapers.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/node_windows.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace {

using namespace renderer;

using zdtest::dialog_options;
using Drawn = zdtest::StepFrame;

// The node this frame recorded for the last item, or for a text by its caption.
std::optional<widgets::NodeRect> node_rect(ImGuiID id) {
  widgets::NodeTable* table = widgets::current_nodes();
  if (!table) return std::nullopt;
  const widgets::Node* node = table->recorded(id);
  if (!node) return std::nullopt;
  return node->rect;
}

class TextWindowTest : public zdtest::MainWindowTest<> {
 protected:
  TextWindowTest() : MainWindowTest("ui-text-window") {}

  static void run(const Drawn::Step& draw, std::string_view language = "en") { run_steps(kOpenGl, draw, language); }
};

struct Sizes {
  widgets::NodeRect label, button;
  float font = 0, dialog_padding = 0;
};

void expect_scaled(const Sizes& at_1, const Sizes& now, float zoom) {
  EXPECT_NEAR(now.label.width, at_1.label.width * zoom, 2.0f);
  // A line keeps a pixel of margin above and below its glyphs at every zoom.
  constexpr float kLineMargins = 2.0f;
  EXPECT_NEAR(now.label.height - kLineMargins, (at_1.label.height - kLineMargins) * zoom, 2.0f);
  EXPECT_NEAR(now.button.width, at_1.button.width * zoom, 3.0f);
  EXPECT_NEAR(now.button.height, at_1.button.height * zoom, 3.0f);
  EXPECT_EQ(now.font, at_1.font * zoom);
  EXPECT_EQ(now.dialog_padding, std::floor(at_1.dialog_padding * zoom));
}

// A line is as tall as the tallest face its shaper has loaded, and a shaper loads the face of
// another script the first time it shapes a text of that script, for the run: the label's line at
// zoom 1 would be taller than at zoom 2 if an earlier test had shaped Hebrew or Japanese at zoom 1
// only. Both zooms' shapers shape every script of the UI languages first.
constexpr std::string_view kEveryScript =
    "Загрузки Λήψεις التنزيلات הורדות डाउनलोड ডাউনলোড ดาวน์โหลด ダウンロード 下载 다운로드";

TEST_F(TextWindowTest, ZoomScalesTextsControlsAndEveryWindowAndAKeyInADialogReachesAll) {
  std::uint64_t dialog = 0;
  float dialog_padding = 0;
  Sizes at_1, at_2, after_key;
  float measured_at_1 = 0;
  int zoomed_at = 0, key_at = 0;
  run([&](int frame) {
    (void)text::style_shaper(theme::TextStyle::body).line(kEveryScript, false);
    paint::text_item("Downloads");
    const auto label = node_rect(ImGui::GetID("Downloads"));
    ImGui::Button("Start");
    winui::widget_info_label(widgets::NodeRole::button, "Start", true);
    const auto button = node_rect(ImGui::GetItemID());
    if (!label || !button) return false;
    const Sizes now{*label, *button, ImGui::GetFontSize(), dialog_padding};
    if (frame == 1) {
      dialog = window::open_window(dialog_options("Zoomed dialog"), std::make_unique<Drawn>([&](int) {
                                     dialog_padding = ImGui::GetStyle().FramePadding.x;
                                     return false;
                                   }));
    }
    if (frame == 4) {
      at_1 = now;
      measured_at_1 = text::style_shaper(theme::TextStyle::body).width("Downloads");
      // As VORQ_ZOOM or the UI scale setting gives it.
      window::set_zoom_factor(2.0f);
      zoomed_at = frame;
    }
    if (zoomed_at && frame == zoomed_at + 3) {
      at_2 = now;
      // Ctrl+0 pressed in the dialog: the whole program goes back to 100 %.
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = SDL_GetWindowID(window::window_by_id(dialog));
      e.key.keysym.sym = SDLK_0;
      e.key.keysym.scancode = SDL_SCANCODE_0;
      e.key.keysym.mod = KMOD_LCTRL;
      SDL_PushEvent(&e);
      key_at = frame;
    }
    if (key_at && window::zoom_factor() == 1.0f && frame >= key_at + 3) {
      after_key = now;
      window::close_window(dialog);
      return true;
    }
    return false;
  });
  ASSERT_GT(key_at, 0);
  ASSERT_GT(at_1.label.width, 0);
  ASSERT_GT(at_1.dialog_padding, 0);
  {
    SCOPED_TRACE("zoom 2");
    expect_scaled(at_1, at_2, 2.0f);
  }
  {
    SCOPED_TRACE("Ctrl+0 in the dialog");
    expect_scaled(at_1, after_key, 1.0f);
  }
  EXPECT_EQ(measured_at_1, at_1.label.width)
      << "the label is as wide as its text measures";
}

TEST_F(TextWindowTest, JapaneseSetBuildsWhileTheWindowsGoOnDrawing) {
  // An empty cache folder: a set an earlier test left in the shared one would be read at once,
  // not built, and there would be no build to draw through.
  const fixture::TempFolder cache("zd-atlas-cache");
  const fixture::ScopedEnv no_cached_sets("XDG_CACHE_HOME", cache.path().string());
  std::uint64_t dialog = 0;
  int dialog_frames = 0, main_frames_building = 0, dialog_frames_building = 0, asked_at = 0;
  bool old_set_while_building = true;
  const auto has_kana = [] { return ImGui::GetFont()->FindGlyphNoFallback(U'フ') != nullptr; };
  run([&](int frame) {
    ImGui::TextUnformatted("ファイル");
    if (frame == 1) {
      dialog = window::open_window(dialog_options("Drawing dialog"), std::make_unique<Drawn>([&](int) {
                                     ++dialog_frames;
                                     if (fonts::fonts_building()) ++dialog_frames_building;
                                     return false;
                                   }));
    }
    if (frame == 3) {
      // Inside a frame, as the App does when the UI language is changed.
      fonts::install_fonts("ja", false, 13, 14);
      asked_at = frame;
    }
    if (fonts::fonts_building()) {
      ++main_frames_building;
      if (has_kana()) old_set_while_building = false;
    }
    if (asked_at && frame > asked_at + 1 && !fonts::fonts_building() && has_kana()) {
      window::close_window(dialog);
      return true;
    }
    return false;
  });
  ASSERT_GT(asked_at, 0);
  EXPECT_GE(main_frames_building, 3) << "the main window drew while the set was built";
  EXPECT_GE(dialog_frames_building, 3) << "so did the dialog";
  EXPECT_TRUE(old_set_while_building) << "the windows drew from the set they had until the new one was ready";
  EXPECT_NE(fonts::family_font(fonts::Family::ui)->FindGlyphNoFallback(U'フ'), nullptr);
}

struct ProbeCase {
  std::string_view language;
  bool right_to_left;
  std::string_view label, paragraph, cut;
};

TEST_F(TextWindowTest, ProbeWindowShowsEveryScriptShaped) {
  const ProbeCase cases[] = {
      {"en", false, "Downloads finished",
       "The file was saved in your downloads folder; open it now or later from the list.",
       "A very long file name that does not fit in its column.tar.gz"},
      {"he", true, "ההורדות הסתיימו", "הקובץ נשמר בתיקיית ההורדות שלך; אפשר לפתוח אותו עכשיו או מאוחר יותר מהרשימה.",
       "שם קובץ ארוך מאוד שאינו נכנס בעמודה שלו.tar.gz"},
      {"ar", true, "اكتملت التنزيلات", "حُفظ الملف في مجلد التنزيلات؛ يمكنك فتحه الآن أو لاحقاً من القائمة.",
       "اسم ملف طويل جداً لا يتسع في عموده.tar.gz"},
      {"hi", false, "डाउनलोड पूरे हुए", "फ़ाइल आपके डाउनलोड फ़ोल्डर में सहेजी गई; इसे अभी या बाद में सूची से खोलें।",
       "एक बहुत लंबा फ़ाइल नाम जो अपने स्तंभ में नहीं समाता.tar.gz"},
      {"ja", false, "ダウンロード完了", "ファイルはダウンロードフォルダーに保存されました。今すぐ、または後で一覧から開けます。",
       "列に収まらないとても長いファイル名のダウンロード.tar.gz"},
  };
  const auto folder = std::filesystem::path(ZD_UI_ARTEFACTS);
  std::filesystem::create_directories(folder);
  std::size_t at = 0;
  std::uint64_t probe = 0;
  int probe_frames = 0;
  std::vector<std::string> missing(std::size(cases)), cut_shown(std::size(cases));
  run([&](int) {
    if (at == std::size(cases)) return true;
    const ProbeCase& c = cases[at];
    if (probe == 0) {
      probe_frames = 0;
      probe = window::open_window(
          dialog_options(fmt::format("Probe {}", c.language), 420, 220), std::make_unique<Drawn>([&, i = at](int) {
            const ProbeCase& p = cases[i];
            ++probe_frames;
            const paint::TextItem line{.right_to_left = p.right_to_left, .align_end = p.right_to_left};
            paint::text_item(p.label, line);
            paint::TextItem wrapped = line;
            wrapped.wrap_width = ImGui::GetContentRegionAvail().x;
            paint::text_item(p.paragraph, wrapped);
            const fonts::TextShaper& shaper = text::style_shaper(theme::TextStyle::body);
            text::TextPainter painter(shaper);
            painter.set_right_to_left(p.right_to_left);
            const ImVec2 at_cursor = ImGui::GetCursorScreenPos();
            const paint::Label cut =
                paint::full_text_label(paint::Painter{ImGui::GetWindowDrawList(), 1}, painter, at_cursor.x,
                                       at_cursor.y + 12, p.cut, theme::current_palette()[theme::Role::text],
                                       at_cursor.x + 200, paint::full_text_id({"probe"}));
            if (probe_frames == 1) {
              for (std::string_view s : {p.label, p.paragraph, p.cut}) {
                for (const fonts::ShapedGlyph& g : shaper.shape(s, p.right_to_left)) {
                  if (g.glyph == 0) missing[i] += fmt::format("U+{:04X} ", static_cast<unsigned>(g.character));
                }
              }
              cut_shown[i] = cut.cut ? "cut" : "whole";
            }
            return false;
          }));
      return false;
    }
    if (probe_frames == 3)
      start_shot(fmt::format("Probe {}", c.language), folder / fmt::format("text-probe-{}.png", c.language));
    next_case_once_shot(probe, at);
    return false;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].language);
    EXPECT_EQ(missing[i], "");
    EXPECT_EQ(cut_shown[i], "cut");
    EXPECT_TRUE(std::filesystem::exists(folder / fmt::format("text-probe-{}.png", cases[i].language)));
  }
}

}  // namespace
