#include "engine/sites/page_rules.h"

#include "engine/tests/test_values.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using download::FollowPage;
using download::NotTheFile;
using download::PageVerdict;
using download::PageView;
using engine_test::u;

std::string page_leads_to(const PageVerdict& verdict) {
  if (const auto* follow = std::get_if<FollowPage>(&verdict)) return follow->address.href();
  if (std::holds_alternative<NotTheFile>(verdict)) return "not the file";
  if (std::holds_alternative<download::RefusedPage>(verdict)) return "refused";
  return "";
}

TEST(PageRules, FirstRuleThatKnowsThePageDecides) {
  const std::string refresh_page = R"(<html><meta http-equiv="refresh" content="2; url=/file.bin"></html>)";
  const std::tuple<const char*, PageView, bool, std::string> cases[] = {
      {"Refresh header", {u("https://a.example/p"), "0; url=https://b.example/f.bin", true, false, {}}, false,
       "https://b.example/f.bin"},
      {"unreadable Refresh header, plain page", {u("https://a.example/p"), "soon", true, false, {}}, false, ""},
      {"not a page", {u("https://a.example/f.bin"), std::nullopt, false, false, {}}, false, ""},
      {"meta refresh in the text", {u("https://a.example/p"), std::nullopt, true, false, refresh_page}, true,
       "https://a.example/file.bin"},
      {"the header before the text", {u("https://a.example/p"), "0; url=/other.bin", true, false, refresh_page}, false,
       "https://a.example/other.bin"},
      {"Drive file page leading nowhere", {u("https://a.example/p"), std::nullopt, true, true, "<html></html>"}, true,
       "not the file"},
      {"ordinary page", {u("https://a.example/p"), std::nullopt, true, false, "<html></html>"}, true, ""},
  };
  for (const auto& [name, page, with_text, want] : cases) {
    SCOPED_TRACE(name);
    const auto rules = with_text ? download::text_rules() : download::head_rules();
    EXPECT_EQ(page_leads_to(download::walk_rules(rules, page)), want);
  }
  const auto delayed = download::walk_rules(download::text_rules(),
                                            {u("https://a.example/p"), std::nullopt, true, false, refresh_page});
  ASSERT_TRUE(std::holds_alternative<FollowPage>(delayed));
  EXPECT_EQ(std::get<FollowPage>(delayed).delay, 2000ms);
}

}  // namespace
