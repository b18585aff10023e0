// The road of one address through the real program on a private X server, driven through the
// test driver: an nginx address typed into the add-address window shows its name and size in the
// file-information window; a category and a new folder are chosen, the folder is made on request
// and Start downloads the file there (byte for byte, in the list file, in nginx's log); Later adds
// it without a download; an address already in the list asks, and each answer does what it says;
// the "Files already there" question answers Yes and No. Screenshots of the windows in English,
// Arabic and Japanese, light and dark, go to the artefacts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "texts/ui_language.h"
#include "testing/child_process.h"
#include "testing/chromium.h"
#include "testing/framed.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

constexpr const char* kAddTitle = "Enter new address to download";
constexpr const char* kInfoTitle = "Download File Info";
constexpr const char* kFolderTitle = "Create folder";
constexpr const char* kDuplicateTitle = "Duplicate download link";
constexpr const char* kExistingTitle = "Files already there";
constexpr std::uint64_t kSize = 300'000;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class AddRoadProgram : public fixture::ProgramTest {
 protected:
  AddRoadProgram() : ProgramTest("add-road-program", ZD_PROGRAM) {}

  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    nginx_.emplace(fixture::NginxServer::Options{
        .server_extra = "access_log " + access_log().string() + "; location /slow/ { limit_rate 16k; }"});
    fixture::write_pattern_file(nginx_->root() / "report.bin", kSize);
    fs::create_directories(nginx_->root() / "slow");
    fs::create_hard_link(nginx_->root() / "report.bin", nginx_->root() / "slow" / "report.bin");
  }
  void TearDown() override {
    stop();
    nginx_.reset();
    ProgramTest::TearDown();
  }

  fs::path access_log() const { return dir_ / "access.log"; }
  std::string address() const { return nginx_->url("/report.bin"); }

  // The program with `items` in its list and `settings` (the language already asked).
  UiWindow open(const Json& items = Json::array(), Json settings = Json::object(),
                const std::vector<std::string>& extra_env = {}) {
    if (!settings.contains("show_start_dialog")) settings["show_start_dialog"] = true;
    write_list(settings, items);
    return start(extra_env).value_or(UiWindow{});
  }

  // A second start of the program asks the running one for a screen.
  void show(const std::string& screen) { program_.start_again({"-show", screen}); }

  std::optional<UiNode> node(const UiWindow& w, NodeRole role, const std::string& name,
                             const std::function<bool(const UiNode&)>& holds = {}) {
    return driver().wait_for_node(w, role, name, holds);
  }
  // A text node whose name (its text) `holds`, once there is one.
  std::optional<UiNode> text_node(const UiWindow& w, const std::function<bool(const std::string&)>& holds,
                             std::chrono::milliseconds limit = 30s) {
    std::optional<UiNode> found;
    wait_until(
        [&] {
          for (const auto& n : driver().nodes(w))
            if (n.role == NodeRole::text && holds(n.name)) found = n;
          return found.has_value();
        },
        limit);
    return found;
  }
  bool set(const UiWindow& w, NodeRole role, const std::string& name, const std::string& value) {
    const auto n = node(w, role, name);
    return n && driver().set_value(w, *n, value);
  }

  // Add URL with the address, OK: the file-information window.
  void add_address(const std::string& text) {
    show("addurl");
    const auto add = window(kAddTitle);
    ASSERT_TRUE(add) << log();
    EXPECT_TRUE(set(*add, NodeRole::edit, "Address", text));
    EXPECT_TRUE(node(*add, NodeRole::edit, "Address", [&](const UiNode& n) { return n.value == text; }));
    EXPECT_TRUE(press(*add, NodeRole::button, "OK"));
    EXPECT_TRUE(gone(kAddTitle));
  }

  // The file-information window (of that title) once the probe answered: its size shows, with the
  // unit `kb` names, or `error`.
  std::optional<UiWindow> probed_info(std::string_view title = kInfoTitle, const std::string& kb = "KB",
                                      const std::string& error = "Error") {
    const auto info = window(title);
    if (!info) return std::nullopt;
    const auto size = text_node(*info, [&](const std::string& t) { return contains(t, kb) || t == error; });
    if (!size) {
      std::string seen;
      for (const auto& x : driver().nodes(*info)) seen += fmt::format(" [{} '{}']", widgets::role_name(x.role), x.name);
      ADD_FAILURE() << "no probe answer in" << seen << "\n" << log();
    }
    return info;
  }

  Json stored_item(std::uint64_t id, const fs::path& dest, std::uint64_t downloaded, const char* status) {
    return Json{{"id", id},          {"url", address()},    {"file_name", dest.filename().string()},
                {"dest", dest.string()}, {"size", kSize},    {"downloaded", downloaded},
                {"status", status},  {"category", "General"}, {"description", ""},
                {"last_try", nullptr}, {"error", nullptr},  {"resumable", nullptr},
                {"checksum", nullptr}, {"added", "Dec 18 13:39:59 2026"}, {"own_limit", nullptr},
                {"video", nullptr},  {"torrent", nullptr},  {"log", Json::array()},
                {"name_from_url", false}};
  }

  std::optional<fixture::NginxServer> nginx_;
};

TEST_F(AddRoadProgram, StartDownloadsIntoANewFolderOfTheChosenCategory) {
  (void)open();
  add_address(address());
  const auto info = probed_info();
  ASSERT_TRUE(info) << log();
  EXPECT_TRUE(text_node(*info, [](const std::string& t) { return contains(t, "292.97") && contains(t, "KB"); }));
  const auto save_as = driver().value(*info, NodeRole::edit, "Save As");
  ASSERT_TRUE(save_as);
  EXPECT_TRUE(save_as->ends_with("report.bin")) << *save_as;
  // The server line: the answer came from this computer, a few milliseconds away.
  EXPECT_TRUE(text_node(*info, [](const std::string& t) { return t == "this computer"; }));
  EXPECT_TRUE(text_node(*info, [](const std::string& t) { return contains(t, " ms (near)"); }));

  ASSERT_TRUE(set(*info, NodeRole::combo_box, "Category", "Music"));
  EXPECT_TRUE(node(*info, NodeRole::combo_box, "Category", [](const UiNode& n) { return n.value == "Music"; }));
  const fs::path folder = home_ / "Downloads" / "new folder" / "inner";
  ASSERT_TRUE(set(*info, NodeRole::edit, "Save As", (folder / "report.bin").string()));
  EXPECT_TRUE(node(*info, NodeRole::edit, "Save As", [&](const UiNode& n) { return n.value == (folder / "report.bin").string(); }));
  ASSERT_TRUE(press(*info, NodeRole::button, "Start Download"));

  const auto ask = window(kFolderTitle);
  ASSERT_TRUE(ask) << log();
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_TRUE(press(*ask, NodeRole::button, "Yes"));
  EXPECT_TRUE(gone(kFolderTitle));
  EXPECT_TRUE(gone(kInfoTitle));

  const Json list = saved_list_when([](const Json& l) {
    return l["items"].size() == 1 && l["items"][0].value("status", "") == "Complete";
  });
  ASSERT_EQ(list["items"].size(), 1u) << list.dump();
  const Json& item = list["items"][0];
  EXPECT_EQ(item["status"], "Complete") << item.dump() << "\n" << log();
  EXPECT_EQ(item["dest"], (folder / "report.bin").string());
  EXPECT_EQ(item["category"], "Music");
  EXPECT_EQ(item["url"], address());
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "report.bin", kSize));
  EXPECT_TRUE(contains(fixture::read_text_file(access_log()), "GET /report.bin"));
  // What the download started under its first name while the window was open is gone.
  EXPECT_FALSE(fs::exists(home_ / "Downloads" / "report.bin"));
  EXPECT_FALSE(fs::exists(home_ / "Downloads" / "report.bin.vorq.part"));
  // The address and the folder are remembered.
  EXPECT_EQ(list["settings"]["url_history"][0], address());
  EXPECT_EQ(list["settings"]["folder_history"][0], folder.string());
}

// "Download Later" adds the download without starting it: into the queue the "Download later"
// picker chooses (the picker's own "Start the queue now" then starts it), or into the first queue
// when the settings leave the picker out. A download the window started early is put off too,
// also when it had already fetched the whole file.
TEST_F(AddRoadProgram, LaterAddsTheDownloadWithoutStartingIt) {
  struct Case {
    const char* name;
    bool picker, early;
  };
  for (const Case& c : {Case{"with the picker", true, false}, Case{"without the picker", false, false},
                        Case{"after the early start fetched it", false, true}}) {
    SCOPED_TRACE(c.name);
    const bool picker = c.picker;
    (void)open(Json::array(), Json{{"start_immediately", c.early}, {"queue_panel_later", picker}});
    add_address(address());
    const auto info = probed_info();
    ASSERT_TRUE(info) << log();
    std::string save_as = driver().value(*info, NodeRole::edit, "Save As").value_or("");
    if (save_as.starts_with("~/")) save_as.erase(0, 2);
    const fs::path target = home_ / save_as;
    if (c.early) {
      // report.bin is of the General category, whose folder is there: the early start fetches it.
      ASSERT_TRUE(wait_until([&] { return fs::exists(target) && fs::file_size(target) == kSize; }, 30s)) << log();
    }
    if (picker) {
      // "+" beside the category opens the category editor over the window, which stays.
      ASSERT_TRUE(press(*info, NodeRole::button, "Add category"));
      const auto editor = window("Add category");
      ASSERT_TRUE(editor) << log();
      ASSERT_TRUE(press(*editor, NodeRole::button, "Cancel"));
      EXPECT_TRUE(gone("Add category"));
      ASSERT_TRUE(driver().wait_for_window(kInfoTitle));
    }
    ASSERT_TRUE(press(*info, NodeRole::button, "Download Later"));
    // The category's folder may not exist yet: made on request.
    if (const auto ask = driver().wait_for_window(kFolderTitle, 3s)) {
      ASSERT_TRUE(press(*ask, NodeRole::button, "Yes"));
    }
    EXPECT_TRUE(gone(kInfoTitle));
    std::size_t queue = 0;
    if (picker) {
      const auto pick = window("Download later");
      ASSERT_TRUE(pick) << log();
      const auto combo = driver().wait_for_node(*pick, NodeRole::combo_box, "Add to queue");
      ASSERT_TRUE(combo);
      ASSERT_TRUE(driver().set_value(*pick, *combo, "Synchronization queue"));
      ASSERT_TRUE(driver().wait_for_node(*pick, NodeRole::combo_box, "Add to queue",
                                         [](const UiNode& n) { return n.value == "Synchronization queue"; }));
      ASSERT_TRUE(press(*pick, NodeRole::button, "OK"));
      EXPECT_TRUE(gone("Download later"));
      queue = 1;
    } else if (!c.early) {
      EXPECT_FALSE(driver().wait_for_window("Download later", 2s)) << "no picker when the settings say so";
    }
    const Json list = saved_list_when([&](const Json& l) {
      return l["items"].size() == 1 && l["queues"].size() > queue && l["queues"][queue]["items"].size() == 1 &&
             l["items"][0]["status"] != "Complete";
    });
    ASSERT_EQ(list["items"].size(), 1u) << list.dump();
    const Json& item = list["items"][0];
    EXPECT_NE(item["status"], "Complete");
    EXPECT_EQ(item["downloaded"], 0);
    EXPECT_EQ(list["queues"][queue]["items"], Json::array({item["id"]})) << list["queues"].dump();
    EXPECT_EQ(list["queues"][1 - queue]["items"], Json::array()) << list["queues"].dump();
    EXPECT_FALSE(fs::exists(target)) << target;
    EXPECT_FALSE(fs::exists(target.string() + ".vorq.part"));
    stop();
  }
}

// With start_immediately (the default) the download starts while the window is still open, as
// soon as the probe answered; Cancel removes it with its file.
TEST_F(AddRoadProgram, TheDownloadStartsWhileTheWindowIsOpenAndCancelRemovesIt) {
  (void)open();
  add_address(address());
  const auto info = probed_info();
  ASSERT_TRUE(info) << log();
  const fs::path early = home_ / "Downloads" / "report.bin";
  EXPECT_TRUE(wait_until([&] { return fs::exists(early) && fs::file_size(early) == kSize; }, 30s)) << log();
  EXPECT_TRUE(fixture::file_matches_pattern(early, kSize));
  ASSERT_TRUE(press(*info, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kInfoTitle));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(early); }, 20s)) << "the early download's file is deleted";
  const Json list = saved_list_when([](const Json& l) { return l.contains("items"); });
  EXPECT_TRUE(list["items"].empty()) << list.dump();
}

// Cancel in the file-information window takes the early start's row away and leaves the list's
// selection as it was: with nothing selected, the row beside the cancelled one was selected, and
// Delete would then have asked to remove a download the user never chose.
TEST_F(AddRoadProgram, CancelLeavesNothingSelectedWhereNothingWas) {
  const UiWindow main = open(Json::array({stored_item(1, home_ / "Downloads" / "a-old.bin", kSize, "Complete"),
                                          stored_item(2, home_ / "Downloads" / "z-old.bin", kSize, "Complete")}),
                             Json{{"show_start_dialog", false}});
  ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "z-old.bin")) << log();
  const auto selected = [&] {
    std::vector<std::string> out;
    for (const UiNode& n : driver().nodes(main))
      if (n.role == NodeRole::list_option && n.selected.value_or(false)) out.push_back(n.name);
    return out;
  };
  ASSERT_TRUE(selected().empty());
  add_address(nginx_->url("/slow/report.bin"));
  const auto info = probed_info();
  ASSERT_TRUE(info) << log();
  ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "report.bin")) << "the early start's row";
  ASSERT_TRUE(press(*info, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kInfoTitle));
  ASSERT_TRUE(wait_until([&] { return !driver().find_node(main, NodeRole::list_option, "report.bin"); })) << log();
  EXPECT_EQ(selected(), std::vector<std::string>{}) << "a row the user never chose is selected";
}

// An archive that the early start fetched whole while the window is open is unpacked only once the
// window keeps it: Cancel leaves no unpacked folder behind (one was left beside the deleted
// archive), Start Download unpacks it.
TEST_F(AddRoadProgram, AnArchiveStartedEarlyIsUnpackedOnlyOnceTheWindowKeepsIt) {
  fixture::write_text_file(dir_ / "a.txt", "first");
  fixture::write_text_file(dir_ / "b.txt", "second");
  const auto zipped = fixture::run_child_for_output(
      {"/usr/bin/zip", "-q", "-j", (nginx_->root() / "pack.zip").string(), (dir_ / "a.txt").string(), (dir_ / "b.txt").string()});
  ASSERT_EQ(zipped.status, 0) << zipped.output;
  const fs::path folder = home_ / "Downloads" / "Compressed";
  fs::create_directories(folder);  // the early start waits for an existing folder
  (void)open(Json::array(), Json{{"extract_auto", true}});
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "Start Download" : "Cancel");
    add_address(nginx_->url("/pack.zip"));
    const auto info = probed_info(kInfoTitle, "Bytes");
    ASSERT_TRUE(info) << log();
    const auto size = fs::file_size(nginx_->root() / "pack.zip");
    EXPECT_TRUE(wait_until([&] { return fs::exists(folder / "pack.zip") && fs::file_size(folder / "pack.zip") == size; }, 30s))
        << log();
    const auto main_window = window(fixture::kMainTitle);
    ASSERT_TRUE(main_window);
    EXPECT_TRUE(driver().wait_for_node(*main_window, NodeRole::list_option, "pack.zip", [](const UiNode& n) {
      return n.value.find("Complete") != std::string::npos;
    })) << "the early download finished";
    ASSERT_TRUE(press(*info, NodeRole::button, keep ? "Start Download" : "Cancel"));
    EXPECT_TRUE(gone(kInfoTitle));
    if (keep) {
      EXPECT_TRUE(wait_until([&] { return fs::exists(folder / "pack" / "b.txt"); }, 30s)) << log();
    } else {
      EXPECT_TRUE(wait_until([&] { return !fs::exists(folder / "pack.zip"); }, 20s)) << log();
      EXPECT_FALSE(fs::exists(folder / "pack")) << "unpacked for a download the user cancelled";
    }
  }
}

// The toolbar's Add URL opens the window with the clipboard's address, trimmed; what is no
// address on the clipboard (a copied list of links among it) leaves the box empty; such a list
// pasted into the box and the batch command from the clipboard go to the link grabber.
TEST_F(AddRoadProgram, AddUrlTakesTheClipboardsAddress) {
  // The clipboard's watch is off: an address the test copies after the watch's first look would be
  // taken as a download of its own, and this test is about the Add URL window.
  const UiWindow main = open(Json::array(), Json{{"clipboard_autostart", false}});
  struct Case {
    std::string clipboard, address;
  };
  const auto link = [&](int n) { return nginx_->url(fmt::format("/list/f{:03}.bin", n)); };
  const std::string list = link(1) + "\n" + link(2) + "\r\n" + link(3) + "\n";
  const Case cases[] = {{"  " + address() + " \n", address()},
                        {"just some words", ""},
                        {"example.com/a.zip", ""},
                        {list, ""},
                        {link(1) + " " + link(2), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    ASSERT_TRUE(set_clipboard(c.clipboard));
    ASSERT_TRUE(press(main, NodeRole::button, "Add URL"));
    const auto add = window(kAddTitle);
    ASSERT_TRUE(add) << log();
    EXPECT_TRUE(node(*add, NodeRole::edit, "Address", [&](const UiNode& n) { return n.value == c.address; }))
        << driver().value(*add, NodeRole::edit, "Address").value_or("(none)");
    ASSERT_TRUE(press(*add, NodeRole::button, "Cancel"));
    EXPECT_TRUE(gone(kAddTitle));
  }
  // A list pasted into the box (the box makes its lines one line) goes to the link grabber on OK.
  show("addurl");
  const auto add = window(kAddTitle);
  ASSERT_TRUE(add) << log();
  ASSERT_TRUE(set(*add, NodeRole::edit, "Address", link(4) + " " + link(5)));
  ASSERT_TRUE(press(*add, NodeRole::button, "OK"));
  const auto pasted = window("Link grabber");
  ASSERT_TRUE(pasted) << log();
  for (const char* name : {"f004.bin", "f005.bin"})
    EXPECT_TRUE(driver().wait_for_node(*pasted, NodeRole::check_box, name)) << name;
  EXPECT_TRUE(gone(kAddTitle));
  EXPECT_FALSE(driver().wait_for_window(kInfoTitle, 0s)) << "no download of the joined text";

  ASSERT_TRUE(set_clipboard(list));
  ASSERT_TRUE(fixture::choose_menu(driver(), main, {"Tasks", "Add batch download from clipboard"})) << log();
  const auto grabber = window("Link grabber");
  ASSERT_TRUE(grabber) << log();
  for (const char* name : {"f001.bin", "f002.bin", "f003.bin"})
    EXPECT_TRUE(driver().wait_for_node(*grabber, NodeRole::check_box, name)) << name;
  EXPECT_FALSE(driver().wait_for_window("Batch download", 0s)) << "no pattern made of the list";
}

// The add-address window refuses what is no address, and Cancel adds nothing.
TEST_F(AddRoadProgram, InvalidAddressesStayInTheWindowAndCancelAddsNothing) {
  (void)open();
  show("addurl");
  const auto add = window(kAddTitle);
  ASSERT_TRUE(add) << log();
  for (const char* text : {"my file.zip", "localhost/file", "example.com:8080/a", "about:blank"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(set(*add, NodeRole::edit, "Address", text));
    ASSERT_TRUE(press(*add, NodeRole::button, "OK"));
    EXPECT_TRUE(text_node(*add, [](const std::string& t) { return t == "Invalid address"; })) << log();
  }
  ASSERT_TRUE(press(*add, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kAddTitle));
  EXPECT_FALSE(driver().wait_for_window(kInfoTitle, 2s));

  // An address whose probe fails shows "Error" for the size and, on the server line, why: a file
  // the server does not have and a server that is not there read differently.
  const std::pair<std::string, std::string> kFailures[] = {
      {nginx_->url("/missing.bin"), "404"}, {"http://127.0.0.1:1/gone.bin", "cannot connect to the server"}};
  for (const auto& [failing, reason] : kFailures) {
    SCOPED_TRACE(failing);
    add_address(failing);
    const auto info = probed_info();
    ASSERT_TRUE(info) << log();
    EXPECT_TRUE(text_node(*info, [&](const std::string& t) { return contains(t, reason); })) << log();
    ASSERT_TRUE(press(*info, NodeRole::button, "Cancel"));
    EXPECT_TRUE(gone(kInfoTitle));
  }
}

// Each answer to the question about an address already in the list.
TEST_F(AddRoadProgram, ADuplicateAddressAsksAndEachAnswerDoesWhatItSays) {
  struct Case {
    const char* name;
    std::optional<std::string> choice;  // the radio button pressed; none: Cancel
  };
  const Case cases[] = {
      {"numbered name", "Add the duplicate with a numbered file name"},
      {"replace", "Add the duplicate and overwrite the existing file"},
      {"resume the existing one", "If existing file is complete, show download complete dialog; otherwise resume it."},
      {"cancel", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path existing = home_ / "Downloads" / "report.bin";
    // A complete download whose file is there, or (to be resumed) a stopped one without its file.
    const bool resume = std::string_view(c.name) == "resume the existing one";
    const bool replace = std::string_view(c.name) == "replace";
    fs::remove(existing);
    if (!resume) std::ofstream(existing) << "the report downloaded before";
    // The file-information window starts nothing by itself here: what is on disk is the answer's.
    (void)open(Json::array({stored_item(1, existing, resume ? 0 : kSize, resume ? "Stopped" : "Complete")}),
               Json{{"duplicate_action", 0}, {"start_immediately", false}});
    add_address(address());
    const auto ask = window(kDuplicateTitle);
    ASSERT_TRUE(ask) << log();
    EXPECT_TRUE(text_node(*ask, [&](const std::string& t) { return t == address(); }));
    if (!c.choice) {
      ASSERT_TRUE(press(*ask, NodeRole::button, "Cancel"));
      EXPECT_TRUE(gone(kDuplicateTitle));
      EXPECT_FALSE(driver().wait_for_window(kInfoTitle, 2s));
      EXPECT_TRUE(fs::exists(existing));
    } else {
      ASSERT_TRUE(press(*ask, NodeRole::radio_button, *c.choice));
      EXPECT_TRUE(node(*ask, NodeRole::radio_button, *c.choice, [](const UiNode& n) { return n.checked == true; }));
      ASSERT_TRUE(press(*ask, NodeRole::button, "OK"));
      EXPECT_TRUE(gone(kDuplicateTitle));
    }
    if (c.choice && !resume) {
      const auto info = probed_info();
      ASSERT_TRUE(info) << log();
      const std::string save_as = driver().value(*info, NodeRole::edit, "Save As").value_or("");
      if (std::string_view(c.name) == "numbered name") {
        // The existing download and its file stay; the new one gets a free name.
        EXPECT_FALSE(save_as.ends_with("Downloads/report.bin")) << save_as;
        EXPECT_TRUE(save_as.ends_with(".bin")) << save_as;
        EXPECT_TRUE(fs::exists(existing));
      } else {
        // Nothing is replaced before the new download is accepted: Cancel leaves the list and the
        // file as they were.
        EXPECT_TRUE(fs::exists(existing));
      }
      ASSERT_TRUE(press(*info, NodeRole::button, "Cancel"));
      EXPECT_TRUE(gone(kInfoTitle));
      if (replace) {
        stop();
        const Json list = saved_list();
        ASSERT_EQ(list["items"].size(), 1u) << list.dump();
        EXPECT_EQ(list["items"][0]["id"], 1);
        EXPECT_EQ(list["items"][0]["status"], "Complete");
        std::ifstream in(existing);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the report downloaded before");

        // Accepted, the new download takes the finished file's place once it completes.
        ASSERT_TRUE(start()) << log();
        add_address(address());
        const auto again = window(kDuplicateTitle);
        ASSERT_TRUE(again) << log();
        ASSERT_TRUE(press(*again, NodeRole::radio_button, *c.choice));
        ASSERT_TRUE(press(*again, NodeRole::button, "OK"));
        const auto accepted = probed_info();
        ASSERT_TRUE(accepted) << log();
        ASSERT_TRUE(press(*accepted, NodeRole::button, "Start Download"));
        const Json done = saved_list_when([&](const Json& l) {
          return l["items"].size() == 1 && l["items"][0].value("id", 0) != 1 &&
                 l["items"][0].value("status", "") == "Complete" &&
                 l["items"][0].value("dest", "") == existing.string();
        });
        ASSERT_EQ(done["items"].size(), 1u) << done.dump() << log();
        ASSERT_NE(done["items"][0]["id"], 1) << done.dump() << log();
        EXPECT_TRUE(fixture::file_matches_pattern(existing, kSize));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(existing.parent_path())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"report.bin"});
      }
    }
    if (resume) {
      // No new download: the existing one runs to its end.
      EXPECT_FALSE(driver().wait_for_window(kInfoTitle, 2s));
      const Json list = saved_list_when([](const Json& l) {
        return l["items"].size() == 1 && l["items"][0].value("status", "") == "Complete";
      });
      EXPECT_EQ(list["items"].size(), 1u);
      EXPECT_TRUE(fixture::file_matches_pattern(existing, kSize));
    }
    stop();
  }
}

// A download confirmed in the file-information window is on disk as the window closes, though the
// list was saved a moment before (the early start's progress keeps it changing): the program killed
// (SIGKILL) at once and started again still lists it, started or put off for later.
TEST_F(AddRoadProgram, AConfirmedDownloadOutlivesAKillRightAfterTheConfirm) {
  for (const char* button : {"Start Download", "Download Later"}) {
    SCOPED_TRACE(button);
    (void)open(Json::array(), Json{{"queue_panel_later", false}});
    const std::string slow = nginx_->url("/slow/report.bin");
    add_address(slow);
    const auto info = probed_info();
    ASSERT_TRUE(info) << log();
    std::string save_as = driver().value(*info, NodeRole::edit, "Save As").value_or("");
    if (save_as.starts_with("~/")) save_as.erase(0, 2);
    const fs::path target = home_ / save_as;
    const fs::path part = target.string() + ".vorq.part";
    const auto listed = [&] {
      std::string names;
      for (const auto& e : fs::directory_iterator(target.parent_path())) names += e.path().filename().string() + " ";
      return names;
    };
    ASSERT_TRUE(wait_until([&] { return fs::exists(target) || fs::exists(part); }, 30s)) << "no early start: " << listed() << "\n" << log();
    ASSERT_TRUE(press(*info, NodeRole::button, button));
    ASSERT_TRUE(gone(kInfoTitle));
    ::kill(program_.pid(), SIGKILL);
    stop();

    ASSERT_TRUE(start()) << log();
    stop();  // a normal close writes the list as it was read
    const Json list = saved_list();
    ASSERT_EQ(list["items"].size(), 1u) << "lost in the kill: " << list["items"].dump();
    EXPECT_EQ(list["items"][0]["url"], slow);
    EXPECT_EQ(fs::path(list["items"][0]["dest"].get<std::string>()), target);
    if (std::string_view(button) == "Download Later")
      EXPECT_EQ(list["queues"][0]["items"], Json::array({list["items"][0]["id"]})) << list["queues"].dump();
    for (const fs::path& file : {target, part, fs::path(target.string() + ".vorq.json")}) {
      std::error_code ec;
      fs::remove(file, ec);
    }
  }
}

// A kill while the window's early start runs leaves no part or state file that no download names:
// the next start removes them, so the address added again takes its own name, not "report (1).bin".
TEST_F(AddRoadProgram, AKillDuringTheEarlyStartLeavesNoPartFile) {
  (void)open(Json::array(), Json{{"queue_panel_later", false}});
  add_address(nginx_->url("/slow/report.bin"));
  const auto info = probed_info();
  ASSERT_TRUE(info) << log();
  const fs::path target = home_ / "Downloads" / "report.bin";
  const fs::path part = target.string() + ".vorq.part";
  ASSERT_TRUE(wait_until([&] { return fs::exists(part); }, 30s)) << log();
  ::kill(program_.pid(), SIGKILL);
  stop();

  ASSERT_TRUE(start()) << log();
  EXPECT_TRUE(wait_until([&] { return !fs::exists(part); }, 10s)) << "left behind: " << part;
  EXPECT_FALSE(fs::exists(target.string() + ".vorq.json"));
  EXPECT_TRUE(saved_list_when([](const Json& l) { return l.contains("items"); })["items"].empty());
}

TEST_F(AddRoadProgram, FilesAlreadyThereAnswersYesAndNo) {
  (void)open();
  for (const char* answer : {"Yes", "No"}) {
    SCOPED_TRACE(answer);
    show("existing-files");
    const auto ask = window(kExistingTitle);
    ASSERT_TRUE(ask) << log();
    EXPECT_TRUE(text_node(*ask, [](const std::string& t) { return t.ends_with("sample-track-01.flac"); }));
    ASSERT_TRUE(press(*ask, NodeRole::button, answer));
    EXPECT_TRUE(gone(kExistingTitle));
  }
}

// The windows in three scripts, light and dark, for a reader to look at.
TEST_F(AddRoadProgram, ScreenshotsInThreeLanguagesLightAndDark) {
  const fs::path artefacts = fs::path(ZD_ADDDLG_ARTEFACTS);
  fs::create_directories(artefacts);
  struct Look {
    const char* language;
    bool dark;
  };
  for (const Look look : {Look{"en", false}, Look{"ar", false}, Look{"ja", false}, Look{"en", true}, Look{"ar", true},
                          Look{"ja", true}}) {
    const std::string tag = fmt::format("{}-{}", look.language, look.dark ? "dark" : "light");
    SCOPED_TRACE(tag);
    const fs::path existing = home_ / "Downloads" / "report.bin";
    if (!fs::exists(existing)) fs::copy_file(nginx_->root() / "report.bin", existing);
    // The program speaks the language from the catalogues it ships (this process may hold the
    // samples of the folder's other tests).
    const auto tr = [&](std::string_view english) { return fixture::shipped_translation(look.language, english); };
    // The size's unit as the language writes it ("{n} KB").
    const std::string kb_unit = fixture::shipped_translation(look.language, "{n} KB", "unit");
    const std::string kb = kb_unit.substr(kb_unit.find("{n}") + 4);
    (void)open(Json::array({stored_item(1, existing, kSize, "Complete")}),
               Json{{"language", look.language}, {"always_dark", look.dark}, {"duplicate_action", 0}});
    show("addurl");
    auto add = window(tr(kAddTitle));
    ASSERT_TRUE(add) << log();
    ASSERT_TRUE(set(*add, NodeRole::edit, tr("Address"), "localhost/file"));
    ASSERT_TRUE(press(*add, NodeRole::button, tr("OK")));
    EXPECT_TRUE(text_node(*add, [&](const std::string& t) { return t == tr("Invalid address"); }));
    EXPECT_TRUE(screenshot(*add, artefacts / fmt::format("add-url-{}.png", tag)));
    ASSERT_TRUE(set(*add, NodeRole::edit, tr("Address"), address()));
    EXPECT_TRUE(node(*add, NodeRole::edit, tr("Address"), [&](const UiNode& n) { return n.value == address(); }));
    ASSERT_TRUE(press(*add, NodeRole::button, tr("OK")));
    const auto ask = window(tr(kDuplicateTitle));
    ASSERT_TRUE(ask) << log();
    EXPECT_TRUE(driver().send_key(*ask, "Down"));
    EXPECT_TRUE(screenshot(*ask, artefacts / fmt::format("duplicate-{}.png", tag)));
    ASSERT_TRUE(press(*ask, NodeRole::button, tr("OK")));
    const auto info = probed_info(tr(kInfoTitle), kb, tr("Error"));
    ASSERT_TRUE(info) << log();
    ASSERT_TRUE(set(*info, NodeRole::edit, tr("Save As"), (home_ / "Downloads" / "Neuer Ordner" / "report.bin").string()));
    EXPECT_TRUE(node(*info, NodeRole::edit, tr("Save As"), [](const UiNode& n) { return contains(n.value, "Neuer"); }));
    EXPECT_TRUE(screenshot(*info, artefacts / fmt::format("file-info-{}.png", tag)));
    ASSERT_TRUE(press(*info, NodeRole::button, tr("Start Download")));
    const auto folder = window(tr(kFolderTitle));
    ASSERT_TRUE(folder) << log();
    EXPECT_TRUE(screenshot(*folder, artefacts / fmt::format("create-folder-{}.png", tag)));
    ASSERT_TRUE(press(*folder, NodeRole::button, tr("No")));
    EXPECT_TRUE(gone(tr(kFolderTitle)));
    const auto again = window(tr(kInfoTitle));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->key, info->key) << "the same window goes on";
    ASSERT_TRUE(press(*again, NodeRole::button, tr("Cancel")));
    show("existing-files");
    const auto there = window(tr(kExistingTitle));
    ASSERT_TRUE(there) << log();
    EXPECT_TRUE(node(*there, NodeRole::button, tr("Yes")));
    EXPECT_TRUE(screenshot(*there, artefacts / fmt::format("existing-files-{}.png", tag)));
    stop();
  }
}

// Under a window manager, with another program's window in use (as a browser is when it hands an
// address over): the question about an address already in the list comes in front of it and takes
// the keyboard, so that the answer a hand types goes to it.
class AddRoadUnderWm : public fixture::Framed<AddRoadProgram> {};

TEST_F(AddRoadUnderWm, TheDuplicateQuestionOfAHandOffComesInFrontOfTheWindowInUse) {
  const fs::path existing = home_ / "Downloads" / "report.bin";
  fs::copy_file(nginx_->root() / "report.bin", existing);
  (void)open(Json::array({stored_item(1, existing, kSize, "Complete")}),
             Json{{"duplicate_action", 0}, {"language_asked", true}, {"helpers_asked", true}});
  ASSERT_TRUE(driver().wait_for_window(fixture::kMainTitle)) << log();
  const std::string display = xvfb_->display();
  const auto focus = [&] { return std::strtoul(fixture::xdotool(display, {"getwindowfocus"}).c_str(), nullptr, 10); };
  pid_t other = fixture::spawn_child({"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xmessage", "-name", "in-use",
                                      "-geometry", "400x200+0+0", "the window in use"},
                                     dir_ / "xmessage.log", "");
  unsigned long in_use = 0;
  ASSERT_TRUE(wait_until([&] {
    in_use = std::strtoul(fixture::xdotool(display, {"search", "--classname", "in-use"}).c_str(), nullptr, 10);
    if (in_use != 0) fixture::xdotool(display, {"windowactivate", std::to_string(in_use)});
    return in_use != 0 && focus() == in_use;
  })) << "the other window never had the keyboard";

  ASSERT_EQ(run_second({"-d", address()}), 0) << second_log();
  const auto ask = window(kDuplicateTitle);
  ASSERT_TRUE(ask) << log();
  EXPECT_TRUE(wait_until([&] { return focus() == ask->x11_window; }))
      << "the keyboard stayed with " << fixture::xdotool(display, {"getwindowfocus", "getwindowname"});
  fixture::stop_child(other, 2s);
}


// Start Download on an early download of an archive with a password: the password prompt that
// follows takes the keyboard (it was left with the main window, under the prompt) and the typed
// password unpacks it.
TEST_F(AddRoadUnderWm, ThePasswordPromptAfterStartDownloadTakesTheKeyboard) {
  fixture::write_text_file(dir_ / "a.txt", "first");
  fixture::write_text_file(dir_ / "b.txt", "second");
  const auto zipped = fixture::run_child_for_output({"/usr/bin/zip", "-q", "-j", "-P", "pw",
                                                     (nginx_->root() / "locked.zip").string(),
                                                     (dir_ / "a.txt").string(), (dir_ / "b.txt").string()});
  ASSERT_EQ(zipped.status, 0) << zipped.output;
  const fs::path folder = home_ / "Downloads" / "Compressed";
  fs::create_directories(folder);
  (void)open(Json::array(), Json{{"extract_auto", true}, {"show_complete", false}, {"language_asked", true},
                                 {"helpers_asked", true}, {"extension_never_ask", true}});
  ASSERT_TRUE(driver().wait_for_window(fixture::kMainTitle)) << log();
  const std::string display = xvfb_->display();
  const auto focus = [&] { return std::strtoul(fixture::xdotool(display, {"getwindowfocus"}).c_str(), nullptr, 10); };
  add_address(nginx_->url("/locked.zip"));
  const auto info = probed_info(kInfoTitle, "Bytes");
  ASSERT_TRUE(info) << log();
  const auto size = fs::file_size(nginx_->root() / "locked.zip");
  ASSERT_TRUE(wait_until([&] { return fs::exists(folder / "locked.zip") && fs::file_size(folder / "locked.zip") == size; }, 30s))
      << log();
  ASSERT_TRUE(press(*info, NodeRole::button, "Start Download"));
  const auto prompt = window("Archive password");
  ASSERT_TRUE(prompt) << log();
  EXPECT_TRUE(wait_until([&] { return focus() == prompt->x11_window; }))
      << "the keyboard stayed with " << fixture::xdotool(display, {"getwindowfocus", "getwindowname"});
  fixture::xdotool(display, {"type", "--delay", "40", "pw"});
  fixture::xdotool(display, {"key", "Return"});
  EXPECT_TRUE(wait_until([&] { return fs::exists(folder / "locked" / "b.txt"); }, 30s)) << log();
}

}  // namespace
