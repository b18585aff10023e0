// The icons in a real window: the built-in set through a preset's set name, a theme's own icon
// folder, the toolbar pictures, the Options pages' pictures, the small colour icons and file-type
// pictures (the desktop's, found by the file icons worker), in the classic theme, its dark palette
// and a theme with a set.
// Every cell is checked to hold ink in the screenshot; the screenshots are kept for the eye.
#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "ui/icons/file_icons.h"
#include "ui/icons/icon_catalogue.h"
#include "ui/icons/page_pictures.h"
#include "ui/icons/row_icons.h"
#include "ui/icons/small_icons.h"
#include "ui/icons/system_file_icons.h"
#include "ui/icons/theme_icons.h"
#include "ui/icons/toolbar_pictures.h"
#include "ui/paint/image_loader.h"
#include "ui/tests/controls_window.h"

namespace {

namespace fs = std::filesystem;

constexpr float kCell = 26, kIcon = 16, kLeft = 8, kTop = 8;
constexpr int kColumns = 18;

const char* const kSmall[] = {"zaro_cat_folder_down", "zaro_cat_folder_clock", "zaro_cat_folder_check", "zaro_cat_stack",
                              "zaro_cat_tick", "zaro_cat_page", "zaro_cat_zip", "zaro_cat_music", "zaro_cat_app",
                              "zaro_cat_film", "zaro_cat_folder_magnet", "zaro_cat_folder", "tick", "cross",
                              "arrow_down", "arrow_up", "folder", "folder_delete", "folder_link", "page_white_stack",
                              "page_white", "page_white_zip", "application_xp", "film", "music", "folder_go",
                              "folder_page"};
const char* const kFiles[] = {"Report.pdf", "backup.tar.gz", "song.mp3", "film.mkv", "photo.jpg", "notes.txt",
                              "page.html", "sheet.ods", "talk.odp", "disk.iso", "font.ttf", "linux.torrent",
                              "Setup.AppImage", "README"};

// Where cell `i` of row block `row` lies (points).
paint::RectF cell(int row, int i, float size = kIcon) {
  const float x = kLeft + static_cast<float>(i % kColumns) * kCell;
  const float y = kTop + static_cast<float>(row + i / kColumns) * kCell;
  return {x, y, x + size, y + size};
}

// Row blocks: 0-2 the catalogue (53), 3 toolbar on, 4 toolbar off, 5-6 small icons, 7 file types,
// 8 the fixture theme's own set, 9 the Options pages' pictures.
void draw_icons(float, float) {
  // Frames keep coming, so the script can wait for ones drawn after the window was shown.
  window::repaint_after(std::chrono::milliseconds(20));
  ImGuiIO& io = ImGui::GetIO();
  const paint::Painter p{ImGui::GetWindowDrawList(), io.DisplayFramebufferScale.x};
  for (std::size_t i = 0; i < themeicons::ICON_CATALOGUE.size(); ++i) {
    const bool themed = themeicons::paint_theme_icon(p, themeicons::ICON_CATALOGUE[i].id, cell(0, static_cast<int>(i)), true);
    if (!themed && !theme::current_theme().icon_set) {
      // No set in this theme: our own drawing, as the callers' fallbacks paint it.
      themeicons::paint_own_icon(p, themeicons::ICON_CATALOGUE[i].id, cell(0, static_cast<int>(i)), true);
    }
  }
  for (int b = 0; b < icons::kToolbarButtons; ++b) {
    icons::paint_tinted_image(p, icons::toggle_icon_image(b, true), cell(3, b, 24));
    icons::paint_tinted_image(p, icons::toggle_icon_image(b, false), cell(4, b, 24));
  }
  for (std::size_t i = 0; i < std::size(kSmall); ++i) {
    const paint::RectF r = cell(5, static_cast<int>(i));
    icons::paint_row_icon(p, icons::Category{kSmall[i]}, r.min_x, r.min_y);
  }
  for (std::size_t i = 0; i < std::size(kFiles); ++i) {
    const paint::RectF r = cell(7, static_cast<int>(i));
    fileicons::paint_file_icon_at(p, fileicons::FileName{kFiles[i]}, r.min_x, r.min_y, kIcon);
  }
  fileicons::paint_file_icon_at(p, fileicons::FolderRequest{}, cell(7, 14).min_x, cell(7, 14).min_y, kIcon);
  fileicons::paint_file_icon_at(p, fileicons::OpenFolderRequest{}, cell(7, 15).min_x, cell(7, 15).min_y, kIcon);
  // A theme icon with a small icon in its stead where the theme's set lacks it.
  icons::paint_row_icon(p, icons::Themed{"cat-all", "zaro_cat_folder_down"}, cell(8, 0).min_x, cell(8, 0).min_y);
  icons::paint_row_icon(p, icons::Themed{"cat-music", "zaro_cat_music"}, cell(8, 1).min_x, cell(8, 1).min_y);
  icons::paint_row_icon(p, icons::Category{"no such icon"}, cell(8, 2).min_x, cell(8, 2).min_y);
  for (int n = icons::kFirstPagePicture; n <= icons::kLastPagePicture; ++n)
    icons::paint_tinted_image(p, icons::toggle_icon_image(n, true), cell(9, n - icons::kFirstPagePicture, 24));
  fileicons::paint_named_icon(p, "computer", cell(7, 16));
  fileicons::paint_named_icon(p, "network-workgroup", cell(7, 17));
}

// `r` turned around in a right-to-left window `width` points wide.
paint::RectF mirrored(const paint::RectF& r, float width, bool rtl) {
  if (!rtl) return r;
  return {width - r.max_x, r.min_y, width - r.min_x, r.max_y};
}

// The share of the cell's pixels that differ from the window's background.
double ink(const paint::Pixels& shot, const paint::RectF& r, float scale) {
  const int x0 = static_cast<int>(r.min_x * scale), y0 = static_cast<int>(r.min_y * scale);
  const int x1 = static_cast<int>(r.max_x * scale), y1 = static_cast<int>(r.max_y * scale);
  // The background where nothing is drawn: near the bottom right corner, inside the window's frame.
  const std::uint8_t* bg =
      &shot.rgba[(static_cast<std::size_t>(shot.height - 12) * shot.width + static_cast<std::size_t>(shot.width - 12)) * 4];
  int inked = 0, all = 0;
  for (int y = y0; y < y1 && y < shot.height; ++y) {
    for (int x = x0; x < x1 && x < shot.width; ++x) {
      const std::uint8_t* px = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      ++all;
      if (std::abs(px[0] - bg[0]) + std::abs(px[1] - bg[1]) + std::abs(px[2] - bg[2]) > 24) ++inked;
    }
  }
  return all ? static_cast<double>(inked) / all : 0;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IconsWindow : public zdtest::ControlsWindow {
 protected:
  IconsWindow() : ControlsWindow("ui-icons") {}

  // A theme "fixture" in the data folder's themes, with its own icons: three of the catalogue in
  // one-colour SVG, one in colour.
  void write_fixture_theme() {
    const fs::path root = dir_ / "themes" / "fixture";
    const fs::path icons = root / "icons";
    fs::create_directories(icons / "scalable/actions");
    fixture::write_text_file(root / "theme.toml", "name = \"Fixture\"\ninherits = \"metro\"\n");
    fixture::write_text_file(icons / "index.theme",
                             "[Icon Theme]\nName=Fixture\nDirectories=scalable/actions\n\n"
                             "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=64\nType=Scalable\n");
    const std::string disc =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><circle cx="8" cy="8" r="6" fill="#2e3436"/></svg>)";
    for (const char* id : {"tb-add-url", "tb-resume", "cat-all"}) {
      fixture::write_text_file(icons / "scalable/actions" / (std::string(id) + "-symbolic.svg"), disc);
    }
    fixture::write_text_file(
        icons / "scalable/actions" / "tb-stop.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="2" y="2" width="12" height="12" fill="#d02020"/></svg>)");
  }
};

TEST_F(IconsWindow, BuiltinSetThemeSetAndFileTypesInThreeLooks) {
  write_fixture_theme();
  struct Look {
    const char* theme;
    bool dark;
    bool theme_set;  // the catalogue rows come from a theme set
    bool rtl = false;
  };
  const Look looks[] = {{"classic", false, false},        {"classic", true, false}, {"metro", true, true},
                        {"adwaita", false, true},         {"fixture", false, true}, {"high-contrast", false, false},
                        {"classic", false, false, true}};
  // The desktop's pictures of the file rows, found before the window opens so its first frames
  // already have them.
  for (const char* name : kFiles) {
    (void)fileicons::query_system_icon(fileicons::file_kind(fileicons::FileName{name}), 16);
  }
  fileicons::wait_for_system_icons();
  for (const Look& look : looks) {
    SCOPED_TRACE(look.theme);
    const std::string title =
        std::string("Icons ") + look.theme + (look.dark ? " dark" : "") + (look.rtl ? " right-to-left" : "");
    constexpr float kWidth = 600;
    show({.title = title, .width = static_cast<int>(kWidth), .height = 290, .right_to_left = look.rtl,
          .theme = look.theme, .dark = look.dark},
         draw_icons,
         [&](fixture::UiDriver& d, const fixture::UiWindow& w) {
           // Pictures are made inside the frame that first paints them; a few frames later the
           // window on the screen shows them.
           ASSERT_TRUE(zdtest::wait_frame_after(d, w, zdtest::frame_count(d, w) + 3));
           const fs::path file = artefacts() / (title + ".png");
           ASSERT_TRUE(d.screenshot(w, file));
           const auto shot = paint::decode_image(read_bytes(file), 0, 0);
           ASSERT_TRUE(shot) << shot.error();
           const float scale = 1.0f;  // one pixel per point under the test's X server
           const bool fixture_set = std::string(look.theme) == "fixture";
           for (std::size_t i = 0; i < themeicons::ICON_CATALOGUE.size(); ++i) {
             const std::string_view id = themeicons::ICON_CATALOGUE[i].id;
             const bool held = !look.theme_set || !fixture_set || id == "tb-add-url" || id == "tb-resume" || id == "cat-all" || id == "tb-stop";
             const double share = ink(*shot, cell(0, static_cast<int>(i)), scale);
             if (held) {
               EXPECT_GT(share, 0.04) << id << " in " << title;
             } else {
               EXPECT_LT(share, 0.01) << id << ": the theme's set lacks it, nothing is painted";
             }
           }
           for (int b = 0; b < icons::kToolbarButtons; ++b) {
             EXPECT_GT(ink(*shot, cell(3, b, 24), scale), 0.04) << "toolbar " << b << " in " << title;
           }
           // The Options pages' pictures are ours in every theme, a set or none.
           for (int n = icons::kFirstPagePicture; n <= icons::kLastPagePicture; ++n) {
             EXPECT_GT(ink(*shot, cell(9, n - icons::kFirstPagePicture, 24), scale), 0.04) << "page picture " << n << " in " << title;
           }
           // Row and file icons are placed mirrored in a right-to-left window.
           for (std::size_t i = 0; i < std::size(kSmall); ++i) {
             EXPECT_GT(ink(*shot, mirrored(cell(5, static_cast<int>(i)), kWidth, look.rtl), scale), 0.04) << kSmall[i] << " in " << title;
           }
           for (int i = 0; i < 16; ++i) {
             EXPECT_GT(ink(*shot, mirrored(cell(7, i), kWidth, look.rtl), scale), 0.04) << "file row " << i << " in " << title;
           }
           for (int i = 16; i < 18; ++i) EXPECT_GT(ink(*shot, cell(7, i), scale), 0.04) << "file row " << i << " in " << title;
           for (int i = 0; i < 2; ++i) {
             EXPECT_GT(ink(*shot, mirrored(cell(8, i), kWidth, look.rtl), scale), 0.04) << "themed row icon " << i;
           }
           EXPECT_LT(ink(*shot, mirrored(cell(8, 2), kWidth, look.rtl), scale), 0.01) << "an unknown small icon paints nothing: " << title;
           if (look.rtl) {
             EXPECT_LT(ink(*shot, cell(5, 0), scale), 0.01) << "nothing left where a left-to-right row starts";
             EXPECT_LT(ink(*shot, cell(7, 0), scale), 0.01);
           }
         });
  }
}

}  // namespace
