/*
 * Asks GIO for a content type from the name alone, then for that type's description, and gives
 * none when either is missing or the guess is uncertain.
 */
#include "platform/file_type_name.h"

#include <gio/gio.h>

#include <memory>

namespace platform {

std::optional<std::string> file_type_name(std::string_view file_name) {
  // GIO needs a terminated string, which a string_view does not promise.
  const std::string name(file_name);
  gboolean uncertain = FALSE;
  const std::unique_ptr<gchar, decltype(&g_free)> type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain),
                                                      g_free);
  if (!type || uncertain || g_content_type_is_unknown(type.get())) return std::nullopt;
  const std::unique_ptr<gchar, decltype(&g_free)> description(g_content_type_get_description(type.get()), g_free);
  if (!description || *description == '\0') return std::nullopt;
  return std::string(description.get());
}

}  // namespace platform
