#pragma once
// How a font set's atlas comes to be: read from the user's cache when an earlier start built the
// same one (the same faces of the same files at the same sizes, the same glyphs, builder and
// toolkit), else built with FreeType and kept there for the next start. Any thread; the atlas is
// the caller's own.
#include <imgui.h>

#include <filesystem>
#include <span>
#include <string>

#include "ui/fonts/font_files.h"

namespace fonts::internal {

// One font of an atlas: a face at a size in pixels with its glyphs (the toolkit's zero-ended list
// of inclusive pairs, alive until the atlas is built), a font of its own or merged into the one
// before it.
struct AtlasInput {
  FaceFile face;
  float size = 0;
  bool merge = false;
  const ImWchar* glyphs = nullptr;
};

// Where atlases are kept: $XDG_CACHE_HOME/zarodownload/fonts (~/.cache when the variable is not
// set); empty when no home is known.
[[nodiscard]] std::filesystem::path atlas_cache_folder();

// The text of everything that decides the atlas of `inputs` in `atlas` (its settings and builder):
// each font file's path, identity, size and modification time, the face, the size in pixels and
// the glyphs, and the toolkit's and FreeType's versions. Empty when a file cannot be looked at.
[[nodiscard]] std::string atlas_key(std::span<const AtlasInput> inputs, const ImFontAtlas& atlas);

enum class AtlasSource { loaded, built, failed };

// Fills `atlas` (no fonts yet, its builder chosen) with a font per input that does not merge, in
// order (the toolkit's own font when there is none), its input data cleared: from the cache
// folder's file of the same key, else built and written there. Nothing is kept with an empty
// folder, nor of a build that could not read every file. `failed`: the build failed.
AtlasSource build_atlas(ImFontAtlas& atlas, std::span<const AtlasInput> inputs,
                        const std::filesystem::path& cache_folder);

}  // namespace fonts::internal
