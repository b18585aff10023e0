#include "crash/redact.h"

#include <gtest/gtest.h>

namespace {

const std::tuple<const char*, const char*, const char*> kCases[] = {
    {"userinfo", "GET https://ann:s3cret@example.com/a.zip failed",
     "GET https://***@example.com/a.zip failed"},
    {"query string", "from http://example.com/f?sig=abc&exp=1 done",
     "from http://example.com/f?… done"},
    {"userinfo and query", "ftp://u:p@h/x?y=z", "ftp://***@h/x?…"},
    {"bearer", "Authorization: Bearer abcdefgh12345678", "Authorization: ***"},
    {"bearer alone", "sent Bearer abcdefgh12345678 to it", "sent Bearer *** to it"},
    {"token field", "remote token=Zx81kq and more", "remote token=*** and more"},
    {"json secret", R"({"api_key": "Zx81kq"})", R"({"api_key": "***"})"},
    {"jwt", "got eyJhbGciOi.eyJzdWIiOiIx.SflKxw ok", "got *** ok"},
    {"long hex", "digest 0123456789abcdef0123456789abcdef here", "digest *** here"},
    {"plain text stays", "engine: 3 downloads running", "engine: 3 downloads running"},
    {"signal names stay", "signal: SIGSEGV", "signal: SIGSEGV"},
    {"short hex stays", "id 0badf00d", "id 0badf00d"},
};

TEST(RedactLogLine, Cases) {
  for (const auto& [name, line, want] : kCases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(crash::redact_log_line(line), want);
  }
}

TEST(RedactLogLine, DataFolder) {
  EXPECT_EQ(crash::redact_log_line("saved /home/ann/.local/share/zarodownload/downloads.json",
                                   "/home/ann/.local/share/zarodownload"),
            "saved <data>/downloads.json");
}

}  // namespace
