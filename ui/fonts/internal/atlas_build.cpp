#include "ui/fonts/internal/atlas_build.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "ipc/data_folder.h"
#include "ui/fonts/internal/atlas_file.h"

namespace fonts::internal {
namespace {

namespace fs = std::filesystem;

// The atlases kept: the sets of the last few languages, zooms and sizes, within a bound (a set
// with every Chinese ideograph takes 12 MiB, every language's 22 MiB).
struct Kept {
  std::size_t atlases = 8;
  std::uintmax_t bytes = 64u << 20;
};
// The test suite's programs share one cache and go through every language, look and zoom, and
// within a person's bound nearly each of their starts built its atlas again:
// VORQ_TEST_ATLAS_CACHE_KEEP names how many they keep, in 32 MiB each at most.
Kept kept() {
  const char* count = std::getenv("VORQ_TEST_ATLAS_CACHE_KEEP");
  std::size_t n = 0;
  if (count == nullptr || std::from_chars(count, count + std::strlen(count), n).ec != std::errc() || n == 0) return {};
  return {n, std::uintmax_t{n} << 25};
}
// A temporary file this old is a writer's that died.
constexpr auto kDeadWriteAge = std::chrono::hours(1);

class KeyText {
 public:
  KeyText& operator<<(std::string_view text) {
    text_ += text;
    return *this;
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  KeyText& operator<<(T value) {
    char buffer[64];
    std::to_chars_result r{};
    if constexpr (std::is_same_v<T, bool>) {
      return *this << (value ? "1 " : "0 ");
    } else if constexpr (std::is_floating_point_v<T>) {
      r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
    } else {
      r = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    text_.append(buffer, r.ptr);
    text_ += ' ';
    return *this;
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// FreeType's version as loaded, not as compiled against: a newer library may hint differently.
std::string freetype_version() {
  static const std::string version = [] {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::string("unknown");
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  }();
  return version;
}

ImFontConfig font_config(const AtlasInput& in) {
  ImFontConfig config;
  config.MergeMode = in.merge;
  config.OversampleH = 1;
  config.FontNo = in.face.index;
  config.FontDataOwnedByAtlas = false;
  config.SizePixels = in.size;
  config.GlyphRanges = in.glyphs;
  return config;
}

fs::path file_for(const fs::path& folder, std::string_view key) {
  char hash[17] = {};
  const auto r = std::to_chars(hash, hash + 16, std::hash<std::string_view>{}(key), 16);
  return folder / ("atlas-" + std::string(hash, r.ptr) + ".bin");
}

// Keeps the most recently used atlases (the newest whatever its size), and takes away what dead
// writers left.
void prune(const fs::path& folder) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::directory_entry>> atlases;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("atlas-")) continue;
    const fs::file_time_type time = entry.last_write_time(ec);
    if (ec) continue;
    if (name.find(".tmp-") != std::string::npos) {
      if (now - time > kDeadWriteAge) fs::remove(entry.path(), ec);
    } else if (name.ends_with(".bin")) {
      atlases.emplace_back(time, entry);
    }
  }
  std::sort(atlases.begin(), atlases.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::uintmax_t bytes = 0;
  const Kept keep = kept();
  for (std::size_t i = 0; i < atlases.size(); ++i) {
    const std::uintmax_t size = atlases[i].second.file_size(ec);
    if (!ec) bytes += size;
    if (i > 0 && (i >= keep.atlases || bytes > keep.bytes)) fs::remove(atlases[i].second.path(), ec);
  }
}

std::vector<char> read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

fs::path atlas_cache_folder() {
  const auto home = ipc::user_cache_home();
  return home ? *home / "zarodownload" / "fonts" : fs::path();
}

std::string atlas_key(std::span<const AtlasInput> inputs, const ImFontAtlas& atlas) {
  KeyText key;
  key << "toolkit " << IMGUI_VERSION_NUM << "freetype " << freetype_version() << " glyph " << sizeof(ImFontGlyph)
      << "char " << sizeof(ImWchar) << "font " << sizeof(ImFont) << "\n";
  key << "builder " << (atlas.FontBuilderIO == ImGuiFreeType::GetBuilderForFreeType() ? "freetype " : "default ")
      << atlas.FontBuilderFlags << "flags " << atlas.Flags << "width " << atlas.TexDesiredWidth << "padding "
      << atlas.TexGlyphPadding << "\n";
  for (const AtlasInput& in : inputs) {
    struct stat st {};
    if (::stat(in.face.file.c_str(), &st) != 0) return {};
    const ImFontConfig c = font_config(in);
    key << "file " << in.face.file.native() << "\n"
        << "identity " << st.st_dev << st.st_ino << st.st_size << st.st_mtim.tv_sec << st.st_mtim.tv_nsec << "face "
        << c.FontNo << "size " << c.SizePixels << "merge " << c.MergeMode << "oversample " << c.OversampleH
        << c.OversampleV << "snap " << c.PixelSnapH << "spacing " << c.GlyphExtraSpacing.x << c.GlyphExtraSpacing.y
        << "offset " << c.GlyphOffset.x << c.GlyphOffset.y << "advance " << c.GlyphMinAdvanceX << c.GlyphMaxAdvanceX
        << "flags " << c.FontBuilderFlags << "multiply " << c.RasterizerMultiply << "ellipsis "
        << static_cast<unsigned>(c.EllipsisChar) << "\nglyphs ";
    if (!c.GlyphRanges) key << "default ";
    for (const ImWchar* r = c.GlyphRanges; r && r[0]; r += 2) key << static_cast<unsigned>(r[0]) << static_cast<unsigned>(r[1]);
    key << "\n";
  }
  return key.take();
}

AtlasSource build_atlas(ImFontAtlas& atlas, std::span<const AtlasInput> inputs, const fs::path& cache_folder) {
  const std::string key = cache_folder.empty() ? std::string() : atlas_key(inputs, atlas);
  const fs::path file = key.empty() ? fs::path() : file_for(cache_folder, key);
  if (!file.empty() && load_atlas(file, key, atlas)) {
    std::error_code ec;
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);  // the most recently used
    return AtlasSource::loaded;
  }

  // Each file read once, kept until the atlas is built (the atlas does not own the bytes).
  std::map<fs::path, std::vector<char>> files;
  bool every_file = true, skipping = false;
  for (const AtlasInput& in : inputs) {
    if (in.merge && skipping) continue;
    auto [it, fresh] = files.try_emplace(in.face.file);
    if (fresh) it->second = read_bytes(in.face.file);
    std::vector<char>& data = it->second;
    // A file gone since it was looked up: its font (and what merges into it) is left out.
    if (!in.merge) skipping = data.empty();
    if (data.empty()) {
      every_file = false;
      continue;
    }
    ImFontConfig config = font_config(in);
    atlas.AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()), in.size, &config, in.glyphs);
  }
  if (atlas.Fonts.empty()) atlas.AddFontDefault();
  const bool built = atlas.Build();
  // The glyphs are in the texture now; the files and ranges they came from are not needed again.
  atlas.ClearInputData();
  if (!built) return AtlasSource::failed;
  if (!file.empty() && every_file && save_atlas(file, key, atlas)) prune(cache_folder);
  return AtlasSource::built;
}

}  // namespace fonts::internal
