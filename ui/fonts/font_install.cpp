#include "ui/fonts/font_install.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <array>
#include <map>
#include <mutex>
#include <optional>

#include "ui/window/window_shell.h"

namespace fonts {
namespace {

struct FontGroup {
  std::string_view name;
  std::string_view fontconfig_lang;
  std::initializer_list<std::string_view> codes;
  const ImWchar* (*ranges)(ImFontAtlas*);
};

const ImWchar* devanagari_etc(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x0900, 0x0DFF, 0x1C50, 0x1C7F, 0};
  return r;
}
const ImWchar* southeast_asian(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x0E00, 0x0EFF, 0x1780, 0x17FF, 0};
  return r;
}
const ImWchar* ethiopic(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x1200, 0x139F, 0};
  return r;
}
const ImWchar* cherokee(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x13A0, 0x13FF, 0};
  return r;
}

const FontGroup kGroups[] = {
    {"han-sc", "zh-cn", {"zh-hans"}, [](ImFontAtlas* a) { return a->GetGlyphRangesChineseSimplifiedCommon(); }},
    {"han-tc", "zh-tw", {"zh-hant"}, [](ImFontAtlas* a) { return a->GetGlyphRangesChineseFull(); }},
    {"japanese", "ja", {"ja"}, [](ImFontAtlas* a) { return a->GetGlyphRangesJapanese(); }},
    {"hangul", "ko", {"ko"}, [](ImFontAtlas* a) { return a->GetGlyphRangesKorean(); }},
    {"indic", "hi", {"as", "bn", "gu", "hi", "kn", "kok", "ml", "mr", "ne", "or", "pa", "ta", "te"}, devanagari_etc},
    {"southeast-asian", "th", {"km", "lo", "th"}, southeast_asian},
    {"ethiopic", "am", {"am"}, ethiopic},
    {"cherokee", "chr", {"chr"}, cherokee},
};

std::optional<std::string> lang_file(std::string_view lang) {
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* set = FcLangSetCreate();
  FcLangSetAdd(set, reinterpret_cast<const FcChar8*>(std::string(lang).c_str()));
  FcPatternAddLangSet(pattern, FC_LANG, set);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  std::optional<std::string> out;
  FcChar8* file = nullptr;
  FcLangSet* have = nullptr;
  if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetLangSet(found, FC_LANG, 0, &have) == FcResultMatch &&
      FcLangSetHasLang(have, reinterpret_cast<const FcChar8*>(std::string(lang).c_str())) != FcLangDifferentLang) {
    out = reinterpret_cast<const char*>(file);
  }
  if (found) FcPatternDestroy(found);
  FcLangSetDestroy(set);
  FcPatternDestroy(pattern);
  return out;
}

struct InstallState {
  std::optional<std::string> code;
  bool all = false;
};

std::mutex& state_mutex() {
  static std::mutex m;
  return m;
}
std::map<ImGuiContext*, InstallState>& states() {
  static std::map<ImGuiContext*, InstallState> s;
  return s;
}
std::map<ImGuiContext*, std::map<Family, ImFont*>>& families() {
  static std::map<ImGuiContext*, std::map<Family, ImFont*>> f;
  return f;
}

ImFont* add_family(ImFontAtlas* atlas, Family family, float size, const std::vector<const FontGroup*>& groups) {
  auto file = family_file(family);
  if (!file) return nullptr;
  ImFontConfig config;
  config.OversampleH = 1;
  ImFont* font = atlas->AddFontFromFileTTF(file->c_str(), size, &config, atlas->GetGlyphRangesDefault());
  if (!font) return nullptr;
  // The language groups behind it, merged into the same font.
  for (const FontGroup* g : groups) {
    auto group_file = lang_file(g->fontconfig_lang);
    if (!group_file) continue;
    ImFontConfig merge;
    merge.MergeMode = true;
    merge.OversampleH = 1;
    atlas->AddFontFromFileTTF(group_file->c_str(), size, &merge, g->ranges(atlas));
  }
  return font;
}

}  // namespace

std::vector<std::string> font_groups_for(std::string_view code, bool all) {
  std::vector<std::string> out;
  for (const FontGroup& g : kGroups) {
    bool wanted = all;
    for (std::string_view c : g.codes) wanted = wanted || c == code;
    if (wanted) out.emplace_back(g.name);
  }
  return out;
}

bool install_fonts(ImGuiContext* context, std::string_view code, bool all, float ui_size, float bold_size) {
  std::lock_guard lock(state_mutex());
  InstallState& state = states()[context];
  if (state.code && state.all == all && font_groups_for(*state.code, all) == font_groups_for(code, all)) {
    state.code = std::string(code);
    return false;
  }
  std::vector<const FontGroup*> groups;
  for (const FontGroup& g : kGroups) {
    for (const std::string& name : font_groups_for(code, all)) {
      if (name == g.name) groups.push_back(&g);
    }
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  auto& fams = families()[context];
  fams.clear();
  // The UI font first: the toolkit's own text uses the atlas's first font.
  fams[Family::ui] = add_family(atlas, Family::ui, ui_size, groups);
  fams[Family::tahoma] = add_family(atlas, Family::tahoma, ui_size, groups);
  fams[Family::tahoma_bold] = add_family(atlas, Family::tahoma_bold, bold_size, groups);
  fams[Family::arial_bold] = add_family(atlas, Family::arial_bold, bold_size, groups);
  if (atlas->Fonts.empty()) atlas->AddFontDefault();
  atlas->Build();
  window::fonts_changed();
  ImGui::SetCurrentContext(previous);
  state.code = std::string(code);
  state.all = all;
  return true;
}

bool refresh_fonts(ImGuiContext* context, std::string_view code, float ui_size, float bold_size) {
  bool all = false;
  {
    std::lock_guard lock(state_mutex());
    auto it = states().find(context);
    all = it != states().end() && it->second.code && it->second.all;
  }
  return install_fonts(context, code, all, ui_size, bold_size);
}

ImFont* family_font(ImGuiContext* context, Family family) {
  std::lock_guard lock(state_mutex());
  auto it = families().find(context);
  if (it == families().end()) return nullptr;
  auto f = it->second.find(family);
  return f == it->second.end() ? nullptr : f->second;
}

}  // namespace fonts
