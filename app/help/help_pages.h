#pragma once
// The help pages: a reference such as "queues-and-scheduler.md#the-scheduler-window" turned into
// the address to open, the page of a `help` folder beside the program when it is there, else the
// web site's page in the UI language. Pure apart from the file checks; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace help {

// The product's web site, without a trailing slash (the build setting ZD_HELP_SITE).
[[nodiscard]] std::string site_base();
// The languages the web site has help pages of its own for; English is at its top level.
[[nodiscard]] std::string_view site_language(std::string_view language);

// The address for `reference` ("" is the home page) in `language` ("pt-BR"); `program_folder`
// is where a local `help` folder (with its index.html) is looked for.
[[nodiscard]] std::string help_page_location(std::string_view reference, std::string_view language,
                                             const std::optional<std::filesystem::path>& program_folder);
// The same for the running program's folder.
[[nodiscard]] std::string help_page_location(std::string_view reference, std::string_view language);

}  // namespace help
