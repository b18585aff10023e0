// The real program on a private X server: the Tasks menu's "Add batch download" opens the batch
// dialog, the pattern typed through the test driver makes a series of files served by nginx, and
// the queue started from the toolbar downloads them under names free in the folder: a file already
// there and a download of the list file keep theirs. Checked on disk, in nginx's access log and
// in the list file the program saves. A list of links pasted into the box goes to the link grabber.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/category_model.h"
#include "testing/child_process.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/window_test.h"

namespace {

using namespace fixture::program_names;

class BatchProgram : public fixture::ProgramTest {
 protected:
  BatchProgram() : ProgramTest("batch-program", ZD_PROGRAM) {}
};

TEST_F(BatchProgram, TheSeriesIsDownloadedUnderFreeNames) {
  const fs::path access_log = dir_ / "access.log";
  fixture::NginxServer nginx({.server_extra = "access_log " + access_log.string() + ";"});
  for (int n = 8; n <= 12; ++n) fixture::write_pattern_file(nginx.root() / fmt::format("img{:02}.jpg", n), 20'000 + n);
  // The folder the series goes to holds img09.jpg; the list has a download aimed at img10.jpg.
  const fs::path folder =
      model::category_folder_with_edits(model::category_for_file("img08.jpg"), home_ / "Downloads", {});
  fs::create_directories(folder);
  std::ofstream(folder / "img09.jpg") << "kept as it was";
  write_list({{"queue_panel_batch", false}},
             Json::array({fixture::stored_download(
                 {.id = 1, .url = "http://127.0.0.1:9/img10.jpg", .dest = folder / "img10.jpg"})}));
  const auto main = start();
  ASSERT_TRUE(main);
  UiDriver& driver = this->driver();
  ASSERT_TRUE(fixture::choose_menu(driver, *main, {"Tasks", "Add batch download"})) << log();

  const auto w = driver.wait_for_window("Batch download");
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Address", [](const UiNode& n) { return n.focused; }));
  const std::string pattern = nginx.url("/img*.jpg");
  ASSERT_TRUE(driver.type_text(*w, pattern));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Address", [&](const UiNode& n) { return n.value == pattern; }));
  for (const auto& [name, value] : {std::pair{"From", "8"}, std::pair{"To", "12"}, std::pair{"Wildcard size", "2"}}) {
    const auto box = driver.wait_for_node(*w, NodeRole::spin_box, name);
    ASSERT_TRUE(box) << name;
    ASSERT_TRUE(driver.set_value(*w, *box, value));
  }
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, "img12.jpg"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, "5 files"));
  EXPECT_TRUE(fixture::Screenshots(ZD_BATCH_ARTEFACTS).take(driver, *w, "batch-program-dialog.png"));
  const auto ok = driver.wait_for_node(*w, NodeRole::button, "OK", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(ok);
  ASSERT_TRUE(driver.press(*w, *ok));
  ASSERT_TRUE(gone("Batch download"));

  // The five rows are in the list, waiting in the main queue; the toolbar starts it.
  ASSERT_TRUE(driver.wait_for_node(*main, NodeRole::list_option, "img12.jpg")) << log();
  const auto start_queue =
      driver.wait_for_node(*main, NodeRole::button, "Start Queue", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(start_queue) << log();
  ASSERT_TRUE(driver.press(*main, *start_queue));

  const std::vector<std::pair<std::string, int>> want{
      {"img08.jpg", 8}, {"img09 (1).jpg", 9}, {"img10 (1).jpg", 10}, {"img11.jpg", 11}, {"img12.jpg", 12}};
  for (const auto& [name, n] : want) {
    EXPECT_TRUE(driver.wait_for_node(*main, NodeRole::list_option, name,
                                     [](const UiNode& r) { return r.value.find("Complete") != std::string::npos; },
                                     60s))
        << name << "\n" << log();
    EXPECT_TRUE(fixture::file_matches_pattern(folder / name, 20'000 + n)) << name;
  }
  EXPECT_EQ(fixture::read_text_file(folder / "img09.jpg"), "kept as it was");
  EXPECT_FALSE(fs::exists(folder / "img10.jpg")) << "the list's own download keeps its name";
  const std::string requests = fixture::read_text_file(access_log);
  for (int n = 8; n <= 12; ++n) EXPECT_NE(requests.find(fmt::format("GET /img{:02}.jpg", n)), std::string::npos) << requests;

  // The list file the program saves: the series with its free names and its log line.
  Json saved;
  ASSERT_TRUE(fixture::wait_until([&] {
    saved = saved_list();
    if (!saved.is_object()) return false;
    int complete = 0;
    for (const Json& item : saved["items"]) complete += item.value("status", "") == "Complete";
    return complete == 5;
  })) << fixture::read_text_file(dir_ / "downloads.json");
  std::vector<std::string> names;
  for (const Json& item : saved["items"]) {
    if (item["id"] == 1) {
      EXPECT_EQ(item["file_name"], "img10.jpg");
      EXPECT_EQ(item["status"], "Stopped");
      continue;
    }
    names.push_back(item["file_name"]);
    EXPECT_EQ(fs::path(item["dest"].get<std::string>()).parent_path(), folder);
    ASSERT_FALSE(item["log"].empty());
    EXPECT_EQ(item["log"][0][1], "Added by batch download") << item["log"].dump();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"img08.jpg", "img09 (1).jpg", "img10 (1).jpg", "img11.jpg", "img12.jpg"}));
}

// A list of links pasted into the address box (the box makes its lines one line) is no pattern but
// the batch itself: the preview names its files, and OK hands them to the link grabber, as the
// batch command does with a list copied to the clipboard; nothing is added before the grabber's
// own choice.
TEST_F(BatchProgram, AListPastedIntoTheBoxGoesToTheLinkGrabber) {
  fixture::NginxServer nginx;
  for (const char* name : {"one.bin", "two.bin", "three.bin"}) fixture::write_pattern_file(nginx.root() / name, 1000);
  write_list({}, Json::array());
  const auto main = start();
  ASSERT_TRUE(main);
  UiDriver& driver = this->driver();
  ASSERT_TRUE(fixture::choose_menu(driver, *main, {"Tasks", "Add batch download"})) << log();
  const auto w = driver.wait_for_window("Batch download");
  ASSERT_TRUE(w) << log();
  const auto box = driver.wait_for_node(*w, NodeRole::edit, "Address", [](const UiNode& n) { return n.focused; });
  ASSERT_TRUE(box);
  const std::string list = nginx.url("/one.bin") + " " + nginx.url("/two.bin") + " " + nginx.url("/three.bin");
  ASSERT_TRUE(driver.set_value(*w, *box, list));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, "three.bin")) << "the last file of the list";
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, "3 files"));
  const auto ok = driver.wait_for_node(*w, NodeRole::button, "OK", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(ok) << "OK takes the list";
  ASSERT_TRUE(driver.press(*w, *ok));
  ASSERT_TRUE(gone("Batch download"));
  const auto grabber = driver.wait_for_window("Link grabber");
  ASSERT_TRUE(grabber) << log();
  for (const char* name : {"one.bin", "two.bin", "three.bin"})
    EXPECT_TRUE(driver.wait_for_node(*grabber, NodeRole::check_box, name)) << name;
  EXPECT_FALSE(driver.find_node(*main, NodeRole::list_option, "one.bin")) << "the grabber adds them when asked";
}

}  // namespace
