#include "crash/redact.h"

#include <re2/re2.h>

namespace crash {

namespace {

struct Rule {
  RE2 pattern;
  std::string_view replacement;
};

const Rule* rules(std::size_t& count) {
  static const Rule kRules[] = {
      // user:password@ of an address
      {RE2(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s@?#]+@)"), R"(\1***@)"},
      // query of an address (it often carries keys and session ids)
      {RE2(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s?#"'<>]*)\?[^\s#"'<>]*)"), R"(\1?…)"},
      // name=value and "name": "value" for secret-like names
      {RE2(R"((?i)\b([A-Za-z_\-]*(?:token|secret|password|passwd|apikey|api_key|api-key|auth|session|cookie|signature|key)[A-Za-z_\-]*)("?\s*[=:]\s*"?)(?:(?:bearer|basic)\s+)?[^\s"&,;]+)"),
       R"(\1\2***)"},
      // credentials of authorisation headers
      {RE2(R"((?i)\b(bearer|basic|token)\s+[A-Za-z0-9._~+/=\-]{8,})"), R"(\1 ***)"},
      // JSON web tokens
      {RE2(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*)"), "***"},
      // long hexadecimal runs (keys, digests of secrets, magnet hashes stay short enough to read)
      {RE2(R"(\b[0-9A-Fa-f]{32,}\b)"), "***"},
  };
  count = std::size(kRules);
  return kRules;
}

}  // namespace

std::string redact_log_line(std::string_view line, const std::filesystem::path& data_folder) {
  std::string out(line);
  if (!data_folder.empty()) {
    const std::string folder = data_folder.string();
    if (folder.size() > 1) {
      for (std::size_t at = out.find(folder); at != std::string::npos;
           at = out.find(folder, at + 6)) {
        out.replace(at, folder.size(), "<data>");
      }
    }
  }
  std::size_t count = 0;
  const Rule* all = rules(count);
  for (std::size_t i = 0; i < count; ++i) {
    re2::StringPiece rewrite(all[i].replacement.data(), all[i].replacement.size());
    RE2::GlobalReplace(&out, all[i].pattern, rewrite);
  }
  return out;
}

}  // namespace crash
