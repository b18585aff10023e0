// The pairing window on a private X server: the QR code painted on the screen decodes (through
// zbarimg) to the address with the pairing code, the code and the time left are shown, an expired
// code offers "New code", a paired device turns Close into Done. In English, Arabic and Japanese,
// light and dark; screenshots go to the artefacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <vector>

#include "i18n/placeholders.h"
#include "testing/window_test.h"
#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "ui/tests/x_window_test.h"
#include "windows/language/tests/sample_catalogue.h"
#include "windows/optpages/pairing_window.h"

namespace {

using namespace optpages;

using namespace fixture::ui_names;
using fixture::wait_until;

const fixture::SampleLanguages kPairingSamples(langtest::sample_languages());

// The text zbarimg reads from a picture; empty when it finds no code.
std::string decoded(const fs::path& picture) {
  const std::string command = "zbarimg --quiet --raw '" + picture.string() + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// What the pairing window shows, and what it answered (UI thread).
struct Pairing {
  std::optional<optpages::PairingView> view;  // shown while set
  int new_codes = 0;
  bool ended = false;
};
using Host = fixture::WindowScript<Pairing>;

class PairingWindow : public zdtest::XWindowTest<>, public testing::WithParamInterface<fixture::WindowLook> {
 protected:
  PairingWindow() : XWindowTest("pairing-window", false) {}
  void run(const std::function<void(Host&)>& script) {
    Pairing pairing;
    const auto ran = fixture::run_scripted_window(
        [&] {
          if (pairing.view && show_pairing_window([&] { return pairing.view; }, [&] { ++pairing.new_codes; })) {
            pairing.ended = true;
            pairing.view.reset();
          }
        },
        [&](fixture::ScriptedFrame& ui) {
          Host host{ui, pairing};
          script(host);
        },
        GetParam());
    ASSERT_TRUE(ran) << ran.error();
  }
  static fs::path artefact(const std::string& name) { return fs::path(ZD_OPTPAGES_ARTEFACTS) / name; }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return fixture::Screenshots(ZD_OPTPAGES_ARTEFACTS).take(driver, w, name);
  }
};

TEST_P(PairingWindow, TheQrCodeCarriesTheAddressAndCode) {
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg is not installed";
  run([&](Host& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.ended = false;
      host.app.view = PairingView{.addresses = {"https://192.168.1.20:8443/", "https://[fd00::2]:8443/"},
                              .code = "12345678", .left = std::chrono::seconds(65)};
    });
    const std::string title = host.tr("Pair a device");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    const std::string waiting = host.on_ui([] {
      return intl::fill_placeholders(i18n::tr("Waiting for the device. The code works for {time}."),
                                     {{"time", i18n::in_language_digits("1:05")}});
    });
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, waiting));
    const fs::path picture = artefact(GetParam().file_name("pairing"));
    ASSERT_TRUE(shot(driver, *w, picture.filename().string()));
    EXPECT_EQ(decoded(picture), "https://192.168.1.20:8443/#pair=12345678");

    // The code expired: the address alone, and New code.
    host.on_ui([&] { host.app.view->code.reset(); });
    const auto fresh = driver.wait_for_node(*w, NodeRole::button, host.tr("New code"));
    ASSERT_TRUE(fresh);
    const fs::path expired = artefact(GetParam().file_name("pairing-expired"));
    ASSERT_TRUE(shot(driver, *w, expired.filename().string()));
    EXPECT_EQ(decoded(expired), "https://192.168.1.20:8443/");
    ASSERT_TRUE(driver.press(*w, *fresh));
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.new_codes; }) > 0; }));

    // A device paired: Done ends the window.
    host.on_ui([&] { host.app.view->paired = "Phone"; });
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::button, host.tr("Done")));
    ASSERT_TRUE(fixture::window_gone(driver, title));
    EXPECT_TRUE(host.on_ui([&] { return host.app.ended; }));
  });
}

INSTANTIATE_TEST_SUITE_P(Looks, PairingWindow, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})), fixture::look_name);

}  // namespace
