#include "ui/icons/page_pictures.h"

#include <array>
#include <cstddef>

namespace icons {
namespace {

struct PagePicture {
  std::string_view name;
  std::string_view drawing;
};

// Strokes only, so the gradient colours them; in number order from 12.
constexpr std::array<PagePicture, kLastPagePicture - kFirstPagePicture + 1> kPictures = {{
    // 12, browser and system integration: a browser window taking a download
    {"integration",
     R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 8.5h18M6 6.25h.01M8.5 6.25h.01M12 11v6M9.5 14.5l2.5 2.5 2.5-2.5"/>)"},
    // 13, downloaded file types: a page with a folded corner
    {"file-types", R"(<path d="M6 3h8l4.5 4.5V21H6z"/><path d="M14 3v4.5h4.5M9 12h6M9 15h6M9 18h4"/>)"},
    // 14, categories and folders: a folder
    {"folders",
     R"(<path d="M3 6.5A1.5 1.5 0 0 1 4.5 5h5l2 2.5h8A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z"/><path d="M3 10.5h18"/>)"},
    // 15, default download settings: an arrow down into a tray
    {"downloads",
     R"(<path d="M12 3.5v11M7.5 10l4.5 4.5 4.5-4.5M4 15.5V19a1.5 1.5 0 0 0 1.5 1.5h13A1.5 1.5 0 0 0 20 19v-3.5"/>)"},
    // 16, connections and limits: a speed dial
    {"connections",
     R"(<path d="M3.5 16.5a8.5 8.5 0 1 1 17 0"/><path d="M12 16.5l4-5.5M6 16.5h1.5M16.5 16.5H18M12 8V9.5M7.7 10.7l1 1M16.3 10.7l-1 1M8 20.5h8"/><circle cx="12" cy="16.5" r="1.25"/>)"},
    // 17, proxy and SOCKS: connections that meet at a relay
    {"proxy",
     R"(<circle cx="12" cy="12" r="3"/><circle cx="4.5" cy="5.5" r="2"/><circle cx="4.5" cy="18.5" r="2"/><circle cx="19.5" cy="12" r="2"/><path d="M6.1 6.9l3.6 3M6.1 17.1l3.6-3M15 12h2.5"/>)"},
    // 18, accounts and site logins: a key
    {"logins", R"(<circle cx="8" cy="15.5" r="4.5"/><path d="M11.2 12.3L20 3.5M16.5 7l2.5 2.5M14 9.5l2 2"/>)"},
    // 19, sounds: a loudspeaker with sound waves
    {"sounds", R"(<path d="M3.5 9.5H7L11.5 5.5v13L7 14.5H3.5z"/><path d="M15 9a4 4 0 0 1 0 6M17.5 6.5a7.5 7.5 0 0 1 0 11"/>)"},
    // 20, dates and times: a calendar page
    {"dates",
     R"(<rect x="3.5" y="5" width="17" height="15.5" rx="1.5"/><path d="M3.5 9.5h17M8 3v4M16 3v4M7.5 13h2M11 13h2M14.5 13h2M7.5 16.5h2M11 16.5h2"/>)"},
    // 21, archives and the link grabber: an archive box
    {"archives",
     R"(<rect x="3" y="4" width="18" height="4.5" rx="1"/><path d="M4.5 8.5V19A1.5 1.5 0 0 0 6 20.5h12a1.5 1.5 0 0 0 1.5-1.5V8.5M10 12h4"/>)"},
    // 22, remote control: a phone sending
    {"remote",
     R"(<rect x="4.5" y="7" width="9" height="14" rx="1.5"/><path d="M8 18h2M16 7.5a3.5 3.5 0 0 1 2.5 2.5M16.5 3.5a7 7 0 0 1 5 5"/>)"},
}};

}  // namespace

std::string_view page_picture_name(int number) {
  return is_page_picture(number) ? kPictures[static_cast<std::size_t>(number - kFirstPagePicture)].name : "";
}

std::string_view page_picture_drawing(int number) {
  return is_page_picture(number) ? kPictures[static_cast<std::size_t>(number - kFirstPagePicture)].drawing : "";
}

}  // namespace icons
