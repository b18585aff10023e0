#pragma once
// The launcher entry's texts in the shipped languages: what a desktop's menu shows under the
// program's name.

#include <string>
#include <vector>

namespace i18n {

struct DesktopEntryTexts {
  std::string locale;        // as desktop entries name it: "ru", "pt_BR", "zh_CN"
  std::string generic_name;  // "Download Manager"
  std::string comment;       // "Download files, torrents and videos"
};

// One row per shipped language that translates either text, in the catalogue's order.
[[nodiscard]] std::vector<DesktopEntryTexts> desktop_entry_translations();

}  // namespace i18n
