// Forgetting one program in mimeapps.list: only its own entries go; the rest of the file stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/mimeapps_list.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The id is matched whole within a semicolon-separated value, and removal works upwards: a key
// left without programs goes, then a group left without keys, then a file left with nothing.
TEST(MimeappsList, ForgetsOnlyTheProgramsOwnEntries) {
  struct Case {
    const char* name;
    std::string before;
    std::optional<std::string> after;  // none: the file is gone
  };
  // In the list case "a.desktop;zarodownload.desktop;c.desktop;" becomes "a.desktop;c.desktop;",
  // with its closing semicolon kept. In the comment case the blank line before the emptied group
  // goes along with it. "my-zarodownload.desktop" ends in the id but is another program, so that
  // file must come back unchanged.
  const Case kCases[] = {
      {"its default alone: the file goes", "[Default Applications]\nx-scheme-handler/magnet=zarodownload.desktop\n",
       std::nullopt},
      {"other defaults stay",
       "[Default Applications]\ntext/html=b.desktop\nx-scheme-handler/magnet=zarodownload.desktop\n",
       "[Default Applications]\ntext/html=b.desktop\n"},
      {"taken out of a list", "[Added Associations]\napplication/x-bittorrent=a.desktop;zarodownload.desktop;c.desktop;\n",
       "[Added Associations]\napplication/x-bittorrent=a.desktop;c.desktop;\n"},
      {"an emptied group goes, comments stay",
       "# mine\n[Default Applications]\ntext/html=b.desktop\n\n[Added Associations]\n"
       "application/x-bittorrent=zarodownload.desktop;\n",
       "# mine\n[Default Applications]\ntext/html=b.desktop\n"},
      {"a name that only contains it stays", "[Default Applications]\nx-scheme-handler/magnet=my-zarodownload.desktop\n",
       "[Default Applications]\nx-scheme-handler/magnet=my-zarodownload.desktop\n"},
  };
  const fixture::TempFolder folder("mimeapps");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder.path() / "mimeapps.list";
    fixture::write_text_file(file, c.before);
    platform::forget_desktop_id(file, "zarodownload.desktop");
    if (c.after) {
      EXPECT_EQ(fixture::read_text_file(file), *c.after);
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
    // The cases share one path, so each leaves it free for the next. Removing a file that is
    // already gone is no error here.
    fs::remove(file);
  }
  // A missing file stays missing.
  platform::forget_desktop_id(folder.path() / "absent.list", "zarodownload.desktop");
  EXPECT_FALSE(fs::exists(folder.path() / "absent.list"));
}

}  // namespace
