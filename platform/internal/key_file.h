#pragma once
// Owning handles of GLib's key-file reader and its string lists, for the desktop registration.

#include <glib.h>

#include <memory>

namespace platform::internal {

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

struct StrvFree {
  void operator()(gchar** list) const { g_strfreev(list); }
};
using Strv = std::unique_ptr<gchar*, StrvFree>;

}  // namespace platform::internal
