#pragma once
// The platform's wording of an error inside the program's own messages: the C-locale text of the
// errno value and its number, "No such file or directory (os error 2)".

#include <string>
#include <system_error>

namespace ipc::internal {

std::string os_error_text(const std::error_code& error);
std::error_code last_os_error();  // errno, as a system_category code

}  // namespace ipc::internal
