/*
 * Builds the recommendation text and the mailto address that can carry it, and asks the desktop
 * whether a mail program is set.
 */
#include "app/help/tell_friend.h"

#include <chrono>

#include "app/help/help_pages.h"
#include "texts/ui_language.h"
#include "core/form_text.h"
#include "core/white_space.h"
#include "tools/process/tool_process.h"

namespace help {
namespace {

using namespace std::chrono_literals;

std::string mail_encoded(std::string_view text) {
  std::string out;
  for (const char c : form::encode_text(text)) {
    // Form encoding writes a blank as "+" and a real plus as "%2B", so each "+" here stands for a
    // blank: "a b+c" becomes "a%20b%2Bc".
    if (c == '+') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string recommendation() {
  // The address stays as it is (no direction isolates): it is copied into mails and messages.
  std::string text(i18n::tr("I download with Zaro Download: fast, free and easy to use. {link}"));
  const std::string link = site_base();
  // 6 is the length of "{link}"; a translation without it is left as it is.
  if (const auto at = text.find("{link}"); at != std::string::npos) text.replace(at, 6, link);
  return text;
}

std::string mail_address(std::string_view subject, std::string_view body) {
  return "mailto:?subject=" + mail_encoded(subject) + "&body=" + mail_encoded(body);
}

bool mail_program_present() {
  proc::Command query;
  query.program = "/usr/bin/xdg-mime";
  query.args = {"query", "default", "x-scheme-handler/mailto"};
  const auto answer = proc::run_captured(query, "xdg-mime", 5s);
  // No answer and a blank one both count as no mail program.
  return answer && !white_space::trim(*answer).empty();
}

}  // namespace help
