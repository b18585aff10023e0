#pragma once
// The project's pages on the web: the help pages, the source repository with its attribution
// file, the problem report and the sponsor page. The addresses are build settings
// (ZD_CODE_WEB_HOST, ZD_CODE_REPOSITORY, ZD_SPONSOR_PAGE). Pure; any thread.
#include <string>
#include <string_view>

namespace app {

// The help page `page` ("video.md", "README.md#tutorials") in the language `language` ("en",
// "pt-BR"); an empty page name gives the home page (app/help/help_pages.h).
[[nodiscard]] std::string help_page_address(std::string_view page, std::string_view language);
[[nodiscard]] std::string source_address();
[[nodiscard]] std::string credits_address();  // the repository's ATTRIBUTION.md
[[nodiscard]] std::string sponsor_address();

}  // namespace app
