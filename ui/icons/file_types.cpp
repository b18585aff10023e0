/*
 * Turns a file kind into a MIME type, then into icon theme names, and at last into a catalogue id.
 * The first half asks GIO, with a fixed answer wherever GIO returns nothing; the second half maps
 * the names through a fixed table. Both the type guess and the names rest on the extension alone,
 * so two files of one kind get the same result.
 */
#include "ui/icons/file_types.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace fileicons {
namespace {

// GLib allocates these strings, so they must go back through g_free and not delete.
struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree>;

std::string guess(const FileKind& kind) {
  if (kind.variant != FileKind::Variant::file) return "inode/directory";
  // The name alone decides: no file is opened or read.
  const std::string name = kind.extension ? "x." + *kind.extension : "file";
  GText type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr));
  GText mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  return mime ? std::string(mime.get()) : std::string("application/octet-stream");
}

}  // namespace

std::string content_type(const FileKind& kind) { return guess(kind); }

std::vector<std::string> icon_names(const FileKind& kind) {
  std::vector<std::string> out;
  // An open folder gives "folder-open" and then "folder", so a theme without the first can still
  // serve the second.
  if (kind.variant == FileKind::Variant::folder_open) out.emplace_back("folder-open");
  if (kind.variant != FileKind::Variant::file) {
    out.emplace_back("folder");
    return out;
  }
  const std::string mime = guess(kind);
  GText type(g_content_type_from_mime_type(mime.c_str()));
  if (type) {
    if (GIcon* icon = g_content_type_get_icon(type.get())) {
      if (G_IS_THEMED_ICON(icon)) {
        // The icon owns this null-terminated array, so the names are copied before the reference
        // is dropped below.
        for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); n && *n; ++n) {
          std::string_view name(*n);
          if (!name.ends_with("-symbolic")) out.emplace_back(name);
        }
      }
      g_object_unref(icon);
    }
  }
  // The generic name goes last, as the least particular, and only if GIO has not listed it
  // already. It also means the list is never empty for a file.
  std::string generic = generic_icon_name(kind);
  if (std::find(out.begin(), out.end(), generic) == out.end()) out.push_back(std::move(generic));
  return out;
}

std::string generic_icon_name(const FileKind& kind) {
  if (kind.variant == FileKind::Variant::folder) return "folder";
  if (kind.variant == FileKind::Variant::folder_open) return "folder-open";
  // A type with no generic name of its own, or one GIO does not know, ends as "text-x-generic".
  GText type(g_content_type_from_mime_type(guess(kind).c_str()));
  GText name(type ? g_content_type_get_generic_icon_name(type.get()) : nullptr);
  return name ? std::string(name.get()) : std::string("text-x-generic");
}

}  // namespace fileicons

namespace themeicons {

std::string_view file_type_icon_id(std::string_view icon_name, const std::optional<std::string>& extension) {
  // The extension decides before the icon name is looked at, since the table has no row for these
  // two types. The comparison is exact and relies on the key's lowered letters; a missing
  // extension equals neither.
  if (extension == "pdf") return "ft-pdf";
  if (extension == "torrent") return "ft-torrent";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kIds = {{
      {"folder", "cat-folder"},
      {"folder-open", "cat-folder-open"},
      {"text-html", "ft-code"},
      {"text-x-script", "ft-code"},
      {"media-optical", "ft-disk-image"},
      {"font-x-generic", "ft-font"},
      {"text-x-generic", "ft-text"},
      {"video-x-generic", "ft-video"},
      {"audio-x-generic", "ft-audio"},
      {"image-x-generic", "ft-image"},
      {"x-office-drawing", "ft-image"},
      {"x-office-drawing-template", "ft-image"},
      {"package-x-generic", "ft-archive"},
      {"x-office-document", "ft-document"},
      {"x-office-document-template", "ft-document"},
      {"x-office-spreadsheet", "ft-spreadsheet"},
      {"x-office-spreadsheet-template", "ft-spreadsheet"},
      {"x-office-presentation", "ft-presentation"},
      {"x-office-presentation-template", "ft-presentation"},
      {"application-x-executable", "ft-executable"},
      {"application-x-generic", "ft-generic"},
      // The MIME database's own names of types the generic names above do not single out.
      {"application-x-cd-image", "ft-disk-image"},
      {"application-x-raw-disk-image", "ft-disk-image"},
      {"application-x-apple-diskimage", "ft-disk-image"},
      {"application-x-shellscript", "ft-code"},
      {"text-x-python", "ft-code"},
      {"application-javascript", "ft-code"},
  }};
  // Names must match whole, so "text-x-generic-template" would not find the row of
  // "text-x-generic".
  for (const auto& [name, id] : kIds) {
    if (name == icon_name) return id;
  }
  return "ft-generic";
}

std::string_view file_kind_icon_id(const fileicons::FileKind& kind) {
  for (const std::string& name : fileicons::icon_names(kind)) {
    const std::string_view id = file_type_icon_id(name, kind.extension);
    // "ft-generic" counts as no match, so a broader name later in the list gets its turn: a
    // particular name without a row is passed over, and "x-office-document" after it gives
    // "ft-document".
    if (id != "ft-generic") return id;
  }
  // The empty name is in no row, so a kind whose names all failed ends as "ft-generic".
  return file_type_icon_id("", kind.extension);
}

}  // namespace themeicons
