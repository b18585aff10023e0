#include "app/actions/project_pages.h"

namespace app {

std::string source_address() { return std::string("https://") + ZD_CODE_WEB_HOST + "/" + ZD_CODE_REPOSITORY; }

std::string credits_address() { return source_address() + "/blob/main/ATTRIBUTION.md"; }

std::string sponsor_address() { return ZD_SPONSOR_PAGE; }

std::string help_page_address(std::string_view page, std::string_view language) {
  std::string address = source_address() + "/blob/main/help/" + std::string(language.empty() ? "en" : language) + "/";
  address += page.empty() ? std::string("index") : std::string(page);
  return address + ".md";
}

}  // namespace app
