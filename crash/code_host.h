#pragma once
// Where the project lives on its code-hosting service: the web site (release downloads, the
// new-issue form), the web API (the issue search) and the repository path "owner/name". The
// defaults are build settings (ZD_CODE_WEB_HOST, ZD_CODE_API_HOST, ZD_CODE_REPOSITORY); tests
// point the bases at a loopback server.

#include <string>

namespace crash {

struct CodeHost {
  std::string web_base{};    // "https://<web host>", no trailing slash
  std::string api_base{};    // "https://<API host>", no trailing slash
  std::string repository{};  // "owner/name"
};

// The build's code host. Any thread.
[[nodiscard]] CodeHost project_code_host();

}  // namespace crash
