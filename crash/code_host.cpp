/*
 * Builds the two https base addresses and the repository path from the build's macros.
 */
#include "crash/code_host.h"

namespace crash {

CodeHost project_code_host() {
  return CodeHost{.web_base = std::string("https://") + ZD_CODE_WEB_HOST,
                  .api_base = std::string("https://") + ZD_CODE_API_HOST,
                  .repository = ZD_CODE_REPOSITORY};
}

}  // namespace crash
