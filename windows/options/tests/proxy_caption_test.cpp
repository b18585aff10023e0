// The proxy page's two-line check caption in the shipped translations: inside the page, its lines
// above the rule under them, in a left-to-right and a right-to-left language alike.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/options/options_open.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/zoom.h"
#include "windows/options/options_window.h"

namespace proxy_caption_test {

using namespace fixture::ui_names;
using Host = fixture::WindowScript<app::App>;

class ProxyCaption : public zdtest::XWindowTest<>, public testing::WithParamInterface<std::string> {
 protected:
  ProxyCaption() : XWindowTest("proxy-caption", false) {}
};

TEST_P(ProxyCaption, StaysInsideThePageAboveTheRuleUnderIt) {
  const std::string language = GetParam();
  app::App app;
  const auto ran = fixture::run_scripted_window([&] { options::run_options_window(app); }, [&](fixture::ScriptedFrame& ui) {
    Host host{ui, app};
    UiDriver driver;
    host.on_ui([&] { host.app.slots->options_window = app::new_options_form(host.app.settings, "proxy"); });
    const auto w = driver.wait_for_window(host.tr("Zaro Download Configuration"));
    ASSERT_TRUE(w);
    const std::string caption = host.tr(
        "Use proxy/socks from a browser's request if there are download errors /\n"
        "for the downloads intercepted from the browser");
    const auto box = driver.wait_for_node(*w, NodeRole::check_box, caption);
    const auto get = driver.wait_for_node(*w, NodeRole::button, host.tr("Get System"));
    std::optional<UiNode> text;
    ASSERT_TRUE(fixture::wait_until([&] {
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::text && box && n.rect.y >= box->rect.y - 4 && n.rect.y < box->rect.y + 12 &&
            n.name.size() > 20)
          text = n;
      return text.has_value();
    }, std::chrono::seconds(20)));
    ASSERT_TRUE(box && get);
    const float scale = host.on_ui([] { return window::points_to_pixels(1); });
    const bool rtl = language == "ar" || language == "he";
    const int text_right = text->rect.x + text->rect.width, get_right = get->rect.x + get->rect.width;
    // Across: from the box's side to no further than the page's buttons reach (the rules' end).
    if (rtl) {
      EXPECT_GE(text->rect.x, get->rect.x - 2 * scale) << "the caption passes the page's left edge";
      EXPECT_LT(text->rect.x, box->rect.x) << "the caption reads from the box leftwards";
      EXPECT_LE(text_right, box->rect.x + box->rect.width);
    } else {
      EXPECT_LE(text_right, get_right + 2 * scale) << "the caption passes the page's right edge";
      EXPECT_GT(text->rect.x, box->rect.x);
    }
    // Down: the rule lies 28 pt under the box's top; the caption's lines end above it.
    EXPECT_LE(static_cast<float>(text->rect.y + text->rect.height), static_cast<float>(box->rect.y) + 28 * scale)
        << "caption " << text->rect.y << "+" << text->rect.height << ", box top " << box->rect.y;
    EXPECT_TRUE(fixture::Screenshots(ZD_OPTPAGES_ARTEFACTS).take(driver, *w, "proxy-caption-" + language + ".png"));
    host.on_ui([&] { host.app.slots->options_window.reset(); });
  }, fixture::WindowLook{.language = language});
  ASSERT_TRUE(ran) << ran.error();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProxyCaption, testing::Values("en", "ru", "ar", "ja"));

}  // namespace proxy_caption_test
