// The toolkit's one font atlas: every caption of every UI language finds its glyphs, a set asked
// for inside a frame waits for the frame's end, and contexts come and go without touching it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "ui/fonts/font_install.h"

namespace {

namespace fs = std::filesystem;

const fonts::Family kFamilies[] = {fonts::Family::ui, fonts::Family::tahoma, fonts::Family::tahoma_bold,
                                   fonts::Family::arial_bold};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::set<char32_t> code_points(std::string_view text) {
  std::set<char32_t> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, end);
    if (n <= 0) break;
    p += n;
    if (c >= 0x20) out.insert(c);
  }
  return out;
}

struct Language {
  std::string code, english_name, native_name;
};

// The UI languages as the program's table lists them.
std::vector<Language> ui_languages() {
  const std::string table = read_file(fs::path(ZD_SOURCE_DIR) / "texts/ui_language_table.cpp");
  const std::regex row(R"re(\{"([^"]+)", "([^"]+)", "([^"]+)", "[^"]+"\})re");
  std::vector<Language> out;
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it) {
    out.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return out;
}

// The characters of the UI texts every language shows in English until translated: the string
// literals of the program's text tables.
std::set<char32_t> english_caption_chars() {
  std::set<char32_t> out;
  const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZD_SOURCE_DIR) / "texts")) {
    if (entry.path().filename() == "ui_language_table.cpp") continue;
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string source = read_file(entry.path());
    for (auto it = std::sregex_iterator(source.begin(), source.end(), literal); it != std::sregex_iterator(); ++it) {
      out.merge(code_points((*it)[1].str()));
    }
  }
  return out;
}

// A language's translations, when a catalogue ships for it.
std::set<char32_t> catalogue_chars(const std::string& code) {
  const fs::path file = fs::path(ZD_SOURCE_DIR) / "i18n/catalogues" / (code + ".tsv");
  return fs::exists(file) ? code_points(read_file(file)) : std::set<char32_t>{};
}

// Characters a family draws with "?" in the current set, as "U+XXXX" texts.
std::vector<std::string> missing(const std::set<char32_t>& chars) {
  std::vector<std::string> out;
  for (const fonts::Family family : kFamilies) {
    const ImFont* font = fonts::family_font(family);
    if (!font) {
      out.push_back("no font of a family");
      continue;
    }
    for (const char32_t c : chars) {
      if (!font->FindGlyphNoFallback(static_cast<ImWchar>(c))) {
        char text[32];
        std::snprintf(text, sizeof text, "U+%04X(family %d)", static_cast<unsigned>(c), static_cast<int>(family));
        out.push_back(text);
      }
    }
  }
  return out;
}

TEST(FontAtlas, EveryCaptionOfEveryLanguageHasItsGlyphs) {
  const auto languages = ui_languages();
  ASSERT_EQ(languages.size(), 86u);
  const std::set<char32_t> english = english_caption_chars();
  // What users' own texts carry in every language: names of places, quotes, dashes, money.
  const std::set<char32_t> everyday = code_points("Файл Łódź … – — “” ‘’ € £ ¥ ₽ → ✓ × ° ©");
  // Languages that need the same groups share one set: the install keeps it.
  std::map<std::vector<std::string>, std::vector<const Language*>> by_groups;
  for (const Language& l : languages) by_groups[fonts::font_groups_for(l.code, false)].push_back(&l);
  for (const auto& group : by_groups) {
    for (const Language* l : group.second) {
      fonts::install_fonts(l->code, false, 13, 14);
      fonts::wait_for_fonts();
      std::set<char32_t> chars = english;
      chars.insert(everyday.begin(), everyday.end());
      chars.merge(catalogue_chars(l->code));
      chars.merge(code_points(l->native_name));
      chars.merge(code_points(l->english_name));
      const auto lacking = missing(chars);
      EXPECT_TRUE(lacking.empty()) << l->code << " lacks " << ::testing::PrintToString(lacking);
    }
  }

  // The language chooser's set: every language's own name, each in its script.
  std::vector<std::string> names;
  std::set<char32_t> all_names;
  for (const Language& l : languages) {
    names.push_back(l.native_name);
    all_names.merge(code_points(l.native_name));
  }
  fonts::set_all_languages_texts(names);
  fonts::install_fonts("de", true, 13, 14);
  fonts::wait_for_fonts();
  const auto lacking = missing(all_names);
  EXPECT_TRUE(lacking.empty()) << ::testing::PrintToString(lacking);
}

class FrameContext {
 public:
  FrameContext() : context_(ImGui::CreateContext(fonts::shared_atlas())) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(320, 200);
    io.DeltaTime = 1.0f / 60;
  }
  ~FrameContext() { ImGui::DestroyContext(context_); }
  void begin() {
    ImGui::SetCurrentContext(context_);
    ImGui::NewFrame();
  }
  void end() {
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
  }
  ImGuiContext* context() const { return context_; }

 private:
  ImGuiContext* context_;
};

TEST(FontAtlas, SetAskedForInsideAFrameIsBuiltBetweenFrames) {
  fonts::install_fonts("en", false, 13, 14);
  FrameContext main, dialog;
  const std::uint64_t before = fonts::atlas_generation();

  main.begin();
  // The language changes while the main window draws: the atlas its draw lists use stays as it is.
  EXPECT_TRUE(fonts::install_fonts("hi", false, 13, 14));
  EXPECT_EQ(fonts::atlas_generation(), before);
  EXPECT_EQ(ImGui::GetFont()->FindGlyphNoFallback(U'\u0939'), nullptr);
  ImGui::TextUnformatted("Fichier");
  main.end();

  // Before the next window's frame, the set is built.
  EXPECT_TRUE(fonts::apply_pending_fonts());
  EXPECT_EQ(fonts::atlas_generation(), before + 1);
  EXPECT_FALSE(fonts::apply_pending_fonts()) << "built once";
  dialog.begin();
  EXPECT_NE(ImGui::GetFont()->FindGlyphNoFallback(U'\u0939'), nullptr) << "the other window draws the new set";
  EXPECT_EQ(ImGui::GetFont(), fonts::family_font(fonts::Family::ui));
  dialog.end();
  main.begin();
  EXPECT_EQ(ImGui::GetFont(), fonts::family_font(fonts::Family::ui)) << "no font pointer of the old set is left";
  main.end();
}

TEST(FontAtlas, ContextsComeAndGoWithoutTouchingTheAtlas) {
  fonts::install_fonts("ru", false, 13, 14);
  const ImFontAtlas* atlas = fonts::shared_atlas();
  const std::uint64_t generation = fonts::atlas_generation();
  const int width = atlas->TexWidth, height = atlas->TexHeight;
  FrameContext main;
  for (int i = 0; i < 200; ++i) {
    FrameContext dialog;
    dialog.begin();
    EXPECT_EQ(ImGui::GetIO().Fonts, atlas);
    ASSERT_EQ(ImGui::GetFont(), fonts::family_font(fonts::Family::ui)) << "dialog " << i;
    ASSERT_NE(ImGui::GetFont()->FindGlyphNoFallback(U'\u0424'), nullptr) << "dialog " << i;
    ImGui::TextUnformatted("Файл");
    dialog.end();
  }
  main.begin();
  EXPECT_EQ(ImGui::GetFont(), fonts::family_font(fonts::Family::ui));
  main.end();
  EXPECT_EQ(fonts::atlas_generation(), generation) << "no dialog built fonts of its own";
  EXPECT_EQ(atlas->TexWidth, width);
  EXPECT_EQ(atlas->TexHeight, height);
}

}  // namespace
