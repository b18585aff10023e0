// Dropped items: each text of a drop sent where it belongs (list import, link intake, the link
// grabber, torrent intake through link intake, or a notice), in drop order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/drop/take_dropped_items.h"
#include "app/slots/window_slots.h"
#include "app/feeds/grabber_intake.h"
#include "app/step/logic_step.h"
#include "app/tests/test_env.h"
#include "texts/tests/texts_env.h"

namespace dropped_items_test {

namespace fs = std::filesystem;

// Gives each block an App of its own, so windows and notices opened by one drop cannot satisfy the
// checks of another.
struct Fixture {
  app::App a;
  fs::path folder;
  Fixture() {
    zdtest::use_language("en");
    folder = zdtest::root() / "dropped";
    fs::create_directories(folder);
    a.default_folder = folder;
    a.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true}};
    // Holds one entry per queue, so its length has to follow the list above.
    a.queue_running.assign(2, false);
  }
  fs::path file(const std::string& name, const std::string& text) {
    const fs::path p = folder / name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is handed out and dropped.
    std::ofstream(p) << text;
    return p;
  }
  std::vector<std::string> grabbed() const {
    std::vector<std::string> out;
    if (a.slots->grabber) {
      for (const auto& link : a.slots->grabber->links) out.push_back(link.record.address);
    }
    return out;
  }
  // What link intake took: the file-information window's address, else the downloads added.
  std::vector<std::string> taken() const {
    // The places are joined, not chosen between: a link that landed in two of them would appear
    // twice and fail the comparison.
    std::vector<std::string> out;
    if (a.slots->file_info) out.push_back(a.slots->file_info->request.address.href());
    for (const auto& add : a.pending_adds) out.push_back(add.address.href());
    for (const auto& e : a.items) out.push_back(e.item.url.href());
    return out;
  }
};

TEST(DroppedItems, EachGoesWhereItBelongs) {
  {
    SCOPED_TRACE("an address list is imported; a folder named like one gives the notice");
    Fixture f;
    // The capital extension checks that lists are recognized in any case, and the \r\n endings
    // must not end up in the addresses.
    const fs::path list = f.file("export.VU2", "http://a.example/one.zip\r\nhttp://a.example/two.zip\r\n");
    // A directory with a list's extension: the name alone must not be enough for an import.
    fs::create_directories(f.folder / "folder.txt");
    app::take_dropped_items(f.a, {list.string()});
    EXPECT_EQ(f.grabbed(), (std::vector<std::string>{"http://a.example/one.zip", "http://a.example/two.zip"}));
    EXPECT_FALSE(f.a.slots->notice);
    app::take_dropped_items(f.a, {(f.folder / "folder.txt").string()});
    ASSERT_TRUE(f.a.slots->notice);
    EXPECT_NE(f.a.slots->notice->text.find("folder.txt"), std::string::npos);
  }
  {
    SCOPED_TRACE("one link goes to link intake");
    Fixture f;
    // The space and the line break around the link are trimmed before intake sees it.
    app::take_dropped_items(f.a, {" https://a.example/file.zip\n"});
    EXPECT_EQ(f.taken(), std::vector<std::string>{"https://a.example/file.zip"});
    EXPECT_FALSE(f.a.slots->grabber);
  }
  {
    SCOPED_TRACE("two links go to the link grabber with the window forward");
    Fixture f;
    app::take_dropped_items(f.a, {"https://a.example/1.zip", "ftp://b.example/2.iso"});
    EXPECT_EQ(f.grabbed(), (std::vector<std::string>{"https://a.example/1.zip", "ftp://b.example/2.iso"}));
    EXPECT_TRUE(f.a.slots->main_window_raise);
    EXPECT_TRUE(f.taken().empty());
  }
  {
    SCOPED_TRACE("a magnet written in capitals and an existing .TORRENT go to torrent intake");
    Fixture f;
    const fs::path torrent = f.file("x.TORRENT", "d4:infod4:name1:xee");
    app::take_dropped_items(f.a, {"MAGNET:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"});
    ASSERT_TRUE(f.a.slots->torrent_add_dialog);
    // Only the recognition ignores case; the magnet is passed on exactly as it was dropped.
    EXPECT_EQ(f.a.slots->torrent_add_dialog->source, "MAGNET:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");
    EXPECT_FALSE(f.a.slots->notice);
    // Closed so that the next check can pass only if the dropped file opens the dialog again.
    f.a.slots->torrent_add_dialog.reset();
    app::take_dropped_items(f.a, {torrent.string()});
    ASSERT_TRUE(f.a.slots->torrent_add_dialog);
    EXPECT_FALSE(f.a.slots->notice);
  }
  {
    SCOPED_TRACE("a missing .torrent and a document give the notice, the last one naming itself");
    Fixture f;
    const fs::path document = f.file("letter.odt", "not links");
    // The texts are handled one by one, and one that fails does not stop the rest: the link in the
    // middle still reaches intake. There is room for a single notice, so the one for letter.odt
    // replaces the one for gone.torrent.
    app::take_dropped_items(f.a, {(f.folder / "gone.torrent").string(), "https://a.example/k.zip", document.string()});
    EXPECT_EQ(f.taken(), std::vector<std::string>{"https://a.example/k.zip"});
    ASSERT_TRUE(f.a.slots->notice);
    EXPECT_EQ(f.a.slots->notice->title, "ZARO Download");
    EXPECT_NE(f.a.slots->notice->text.find("letter.odt"), std::string::npos);
    EXPECT_EQ(f.a.slots->notice->text.find("gone.torrent"), std::string::npos);
    EXPECT_NE(f.a.slots->notice->text.find("drop links, a .torrent file, or a list of addresses"), std::string::npos);
  }
}

// 20,000 dropped links open the grabber at once with the first slice and join it a slice per
// frame of the logic step, the window drawing between; the packages are refreshed once at the end.
TEST(DroppedItems, ManyLinksJoinTheGrabberSliceBySlice) {
  Fixture f;
  std::vector<std::string> drop;
  // Links come in pairs that form one archive: 0 and 1 give set0.part1.rar and set0.part2.rar, 2
  // and 3 give set1. That makes 10,000 packages from 20,000 links.
  for (int i = 0; i < 20'000; ++i) drop.push_back("https://d.example/set" + std::to_string(i / 2) + ".part" +
                                                  std::to_string(i % 2 + 1) + ".rar");
  app::take_dropped_items(f.a, drop);
  ASSERT_TRUE(f.a.slots->grabber);
  // The first slice joins during the drop itself, before any logic step has run.
  EXPECT_EQ(f.a.slots->grabber->links.size(), app::kLinksPerFrame);
  // The pair is the number of links joined so far and the total dropped.
  EXPECT_EQ(grabber::queued_progress(*f.a.slots->grabber), (std::pair<std::size_t, std::size_t>{app::kLinksPerFrame, 20'000}));
  std::size_t frames = 0;
  while (app::step_queued_links(f.a, *f.a.slots->grabber)) ++frames;
  // The drop took the first slice, and the step that joins the last one returns false and is not
  // counted, hence minus 2. With slices of 500, for example, there would be 40: one at the drop,
  // 38 counted and one final. The sum needs the slice size to divide 20,000 evenly.
  EXPECT_EQ(frames, 20'000 / app::kLinksPerFrame - 2);
  ASSERT_EQ(f.a.slots->grabber->links.size(), 20'000u);
  EXPECT_EQ(f.a.slots->grabber->packages.size(), 10'000u);
  // Regrouping after each slice would walk the growing list again and again, so the count must
  // stay at one for the whole drop.
  EXPECT_EQ(f.a.slots->grabber->refresh_walks, 1u);
  // The last package is checked because its parts arrive in the last slice; it must be recognized
  // as an archive to extract like the earlier ones.
  EXPECT_TRUE(f.a.slots->grabber->packages.back().extract);
  EXPECT_EQ(f.a.slots->grabber->source, "Dropped links");
}

}  // namespace dropped_items_test
