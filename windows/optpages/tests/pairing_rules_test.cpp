// The pairing window's pure rules: the QR code's text, the time left, the module size, and the
// symbol the text makes.
#include <gtest/gtest.h>

#include "app/pairing/qr_modules.h"
#include "windows/optpages/pairing_window.h"
#include "windows/optpages/qr_painter.h"

namespace {

using namespace std::chrono_literals;

TEST(PairingRules, TextTimeAndModules) {
  optpages::PairingView view{.addresses = {"https://192.168.1.20:8443/", "https://[fd00::2]:8443/"}};
  EXPECT_EQ(optpages::pairing_text(view), "https://192.168.1.20:8443/");
  view.code = "12345678";
  EXPECT_EQ(optpages::pairing_text(view), "https://192.168.1.20:8443/#pair=12345678");
  EXPECT_EQ(optpages::pairing_text({}), "");

  const struct {
    std::chrono::seconds left;
    const char* shown;
  } kTimes[] = {{65s, "1:05"}, {9s, "0:09"}, {600s, "10:00"}, {-3s, "0:00"}};
  for (const auto& t : kTimes) EXPECT_EQ(optpages::time_left_text(t.left), t.shown);

  EXPECT_EQ(optpages::qr_module_points(180, 29), 5);  // 180 / 35
  EXPECT_EQ(optpages::qr_module_points(20, 29), 1);   // never below one point

  const pairing::QrModules code = pairing::qr_modules("https://192.168.1.20:8443/#pair=12345678");
  EXPECT_GE(code.size, 21);
  EXPECT_EQ((code.size - 17) % 4, 0) << "a QR symbol's side";
  EXPECT_TRUE(code.at(0, 0)) << "the finder pattern's corner";
  EXPECT_EQ(pairing::qr_modules(std::string(8000, 'x')).size, 0) << "too long for any version";
}

}  // namespace
