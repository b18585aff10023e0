#pragma once
// Debian's yt-dlp, ffmpeg and gallery-dl as the tools the App's video and gallery downloads run,
// for as long as this lives; the tools' registry goes back to what it held before, so no later
// test of the process meets them.

#include <gtest/gtest.h>

#include "tools/registry/registry.h"

namespace zdtest {

class SystemVideoTools {
 public:
  SystemVideoTools()
      : registered_(tools::register_program(folder_, tools::ToolKind::YtDlp, "/usr/bin/yt-dlp") &&
                    tools::register_program(folder_, tools::ToolKind::Ffmpeg, "/usr/bin/ffmpeg") &&
                    tools::register_program(folder_, tools::ToolKind::GalleryDl, "/usr/bin/gallery-dl")) {}
  ~SystemVideoTools() { EXPECT_TRUE(tools::save_programs(folder_, before_)); }
  SystemVideoTools(const SystemVideoTools&) = delete;
  SystemVideoTools& operator=(const SystemVideoTools&) = delete;

  // Whether all three were registered.
  [[nodiscard]] bool registered() const { return registered_; }

 private:
  std::filesystem::path folder_ = tools::tools_folder().value();
  tools::Programs before_ = tools::load_programs(folder_);
  bool registered_;
};

}  // namespace zdtest
