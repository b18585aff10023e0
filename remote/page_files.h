#pragma once
// The phone page's five files, built into the program from remote/page/.

#include <string_view>

namespace remote {

struct PageFile {
  std::string_view bytes;
  std::string_view content_type;
};

// The file served at `path` ("/", "/app.js", "/app.css", "/icon.png", "/manifest.webmanifest");
// empty bytes for any other path.
[[nodiscard]] PageFile page_file(std::string_view path);

}  // namespace remote
