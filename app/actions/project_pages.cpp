/*
 * Builds web addresses from build settings. credits_address extends source_address, so a new host
 * or repository changes both, while help pages are located by the help module.
 */
#include "app/actions/project_pages.h"

#include "app/help/help_pages.h"

namespace app {

std::string source_address() { return std::string("https://") + ZD_CODE_WEB_HOST + "/" + ZD_CODE_REPOSITORY; }

std::string credits_address() { return source_address() + "/blob/main/ATTRIBUTION.md"; }

std::string sponsor_address() { return ZD_SPONSOR_PAGE; }

std::string help_page_address(std::string_view page, std::string_view language) {
  return help::help_page_location(page, language);
}

}  // namespace app
