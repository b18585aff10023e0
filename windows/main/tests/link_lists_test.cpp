// Export and import of link lists over an App in a small host window on a private X server, with
// the test's own file chooser portal on a private session bus answering the pickers: the list
// exported as a .vu2 file (compared byte for byte), that file imported back into the link
// grabber with the same addresses and headers, a text of links read into the grabber after it,
// and the notices of a file without addresses and of a file that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/actions/action_window.h"
#include "app/slots/window_slots.h"
#include "app/actions/run_action.h"
#include "testing/app_host.h"
#include "testing/child_process.h"
#include "ui/tests/x_window_test.h"
#include "windows/main/app_pickers.h"
#include "windows/pickers/tests/fake_portal.h"

namespace link_lists_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::AppHost;
using grabber::LinkRecord;

class LinkLists : public zdtest::XWindowTest<> {
 protected:
  LinkLists() : XWindowTest("link-lists", true) {}

  static void add(app::App& a, std::uint64_t id, const std::string& address,
                  std::optional<ipc::LaunchRequest> hand_off = std::nullopt) {
    app::ListEntry e;
    e.item.id = id;
    e.item.url = url::Url::parse(address).value();
    e.item.file_name = "f" + std::to_string(id);
    if (hand_off) e.hand_off = std::make_shared<const ipc::LaunchRequest>(*hand_off);
    a.items.push_back(std::move(e));
    a.next_id = id + 1;
  }
  // Runs the command, waits for its picker and answers it with `file` (a file URI).
  static void pick(AppHost& host, picker_test::SessionBus& bus, app::Action action, const fs::path& file) {
    host.on_ui([&] {
      app::NoWindow none;
      app::run_action(host.app, action, std::nullopt, none);
    });
    ASSERT_TRUE(bus.wait_open(1)) << bus.log();
    ASSERT_TRUE(bus.answer("file://" + file.string()));
    ASSERT_TRUE(bus.wait_open(0));
  }
  static std::vector<LinkRecord> grabbed(AppHost& host) {
    return host.on_ui([&] {
      std::vector<LinkRecord> out;
      if (host.app.slots->grabber)
        for (const auto& link : host.app.slots->grabber->links) out.push_back(link.record);
      return out;
    });
  }
  static std::optional<app::Notice> notice(AppHost& host) {
    return host.on_ui([&] { return host.app.slots->notice; });
  }
};

TEST_F(LinkLists, Vu2RoundTripAndATextOfLinksIntoTheGrabber) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  const fs::path list = dir_ / "saved" / "list.vu2";
  fs::create_directories(list.parent_path());
  fixture::run_app_host([](app::App& a) { app::NoWindow none; mainwin::run_app_pickers(a, none); }, [&](AppHost& host) {
    host.on_ui([&] {
      ipc::LaunchRequest browser;
      browser.referer = "https://shop.example/page";
      browser.cookies = "session=1; theme=dark";
      browser.user_agent = "Agent/1.0";
      add(host.app, 1, "https://a.example/one.zip", browser);
      add(host.app, 2, "ftp://files.example/two.iso");
      ipc::LaunchRequest cookie_only;
      cookie_only.cookies = "k=v";
      add(host.app, 3, "http://b.example/x y.bin", cookie_only);
    });

    // Export: the whole list in its order, each block ended by CR LF.
    pick(host, bus, {.kind = app::ActionKind::Export, .flag = true}, list);
    EXPECT_NE(bus.calls().find("downloads.vu2"), std::string::npos) << "the proposed name: " << bus.calls();
    ASSERT_TRUE(fixture::wait_until([&] { return fs::exists(list); }, 20s));
    const std::string written = fixture::read_text_file(list);
    EXPECT_EQ(written,
              "<\r\nhttps://a.example/one.zip\r\nreferer: https://shop.example/page\r\ncookie: session=1; theme=dark\r\n"
              "User-Agent: Agent/1.0\r\n>\r\n"
              "<\r\nftp://files.example/two.iso\r\n>\r\n"
              "<\r\nhttp://b.example/x%20y.bin\r\ncookie: k=v\r\n>\r\n");
    EXPECT_FALSE(notice(host));

    // Import of that file: the grabber opens with the same links and headers, named by the file.
    pick(host, bus, {.kind = app::ActionKind::Import, .flag = true}, list);
    const std::vector<LinkRecord> back{
        {.address = "https://a.example/one.zip", .referer = "https://shop.example/page",
         .cookie = "session=1; theme=dark", .user_agent = "Agent/1.0"},
        {.address = "ftp://files.example/two.iso"},
        {.address = "http://b.example/x%20y.bin", .cookie = "k=v"}};
    ASSERT_TRUE(fixture::wait_until([&] { return grabbed(host).size() == 3; }, 20s)) << bus.log();
    EXPECT_EQ(grabbed(host), back);
    EXPECT_EQ(host.on_ui([&] { return host.app.slots->grabber->source; }), "list.vu2");
    EXPECT_EQ(host.on_ui([&] { return host.app.items.size(); }), 3u) << "nothing joins the list by itself";

    // A page of text with links: its web addresses join the open grabber, each once.
    const fs::path page = dir_ / "saved" / "links.html";
    fixture::write_text_file(page, "\xEF\xBB\xBF<p>Get <a href=\"https://c.example/c.7z\">this</a> (https://c.example/c.7z), "
                                   "or ftp://d.example/d.tar.gz.</p> mailto:x@example.com magnet:?xt=urn:btih:00");
    pick(host, bus, {.kind = app::ActionKind::Import, .flag = false}, page);
    ASSERT_TRUE(fixture::wait_until([&] { return grabbed(host).size() == 5; }, 20s));
    const auto all = grabbed(host);
    EXPECT_EQ(all[3], LinkRecord{.address = "https://c.example/c.7z"});
    EXPECT_EQ(all[4], LinkRecord{.address = "ftp://d.example/d.tar.gz"});

    // A file without addresses, and an export into a folder that is not there: notices.
    const fs::path empty = dir_ / "saved" / "empty.txt";
    fixture::write_text_file(empty, "nothing to see\n");
    pick(host, bus, {.kind = app::ActionKind::Import, .flag = false}, empty);
    ASSERT_TRUE(fixture::wait_until([&] { return notice(host).has_value(); }, 20s));
    EXPECT_EQ(notice(host)->title, "Import");
    EXPECT_EQ(notice(host)->text, "No web addresses were found in empty.txt.");
    host.on_ui([&] { host.app.slots->notice.reset(); });
    pick(host, bus, {.kind = app::ActionKind::Export, .flag = false}, dir_ / "missing" / "list.txt");
    ASSERT_TRUE(fixture::wait_until([&] { return notice(host).has_value(); }, 20s));
    EXPECT_EQ(notice(host)->title, "Export");
    EXPECT_TRUE(notice(host)->text.starts_with("The list could not be saved: ")) << notice(host)->text;
  });
}

}  // namespace link_lists_test
