// The portal picker against the test's own portal on a private session bus: what it asks for,
// what it answers, and that it gives way (to the fallback) where no portal answers.
#include <gtest/gtest.h>

#include <future>

#include "testing/temp_folder.h"
#include "windows/pickers/portal_chooser.h"
#include "windows/pickers/tests/fake_portal.h"

namespace {

using namespace std::chrono_literals;
using picker_test::SessionBus;
using winui::PickAnswer;
using winui::PickKind;
using winui::PickRequest;

// choose_file blocks until the dialog is answered, so it runs on a second thread while this one
// plays the user: wait for the dialog, read the recorded call, then answer it.
TEST(PortalChooser, AsksForEachKindAndAnswersTheChosenPath) {
  SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon or python3-dbus for the test's portal";
  // A folder that really exists, since one row checks that such a start reaches the portal as
  // current_folder.
  const auto start = fixture::make_temp_folder("picker-start");
  struct Case {
    const char* name;
    PickRequest request;
    const char* answer_uri;
    PickAnswer want;
    std::vector<std::string> in_call;  // pieces of the recorded call's JSON
  };
  const Case cases[] = {
      {"torrent file", {PickKind::OpenFile, "Open a torrent", std::nullopt, "", {{"Torrent files", {"torrent"}}}},
       "file:///tmp/a%20b.torrent", "/tmp/a b.torrent",
       {R"("method": "OpenFile")", R"("title": "Open a torrent")", R"("filters": [["Torrent files", [[0, "*.torrent"]]]])",
        R"("modal": true)"}},
      {"folder from an existing start", {PickKind::Folder, "Choose", start, "", {}}, "file:///srv/dl", "/srv/dl",
       {R"("directory": true)", R"("current_folder": ")" + start.string() + R"(")"}},
      {"save", {PickKind::SaveFile, "Export", std::nullopt, "list.txt", {{"Text", {"txt"}}}}, "file:///home/u/list.txt",
       "/home/u/list.txt", {R"("method": "SaveFile")", R"("current_name": "list.txt")"}},
      {"closed without a choice", {PickKind::OpenFile, "Open", std::nullopt, "", {}}, "", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda holds c by reference. That is sound because the future from std::async joins its
    // thread before the loop moves on to the next row.
    auto picked = std::async(std::launch::async, [&] { return winui::portal::choose_file(c.request); });
    ASSERT_TRUE(bus.wait_open(1)) << bus.log();
    const std::string calls = bus.calls();
    // Pieces may stand anywhere in the record, so the order of the JSON keys doesn't matter.
    for (const auto& piece : c.in_call) EXPECT_NE(calls.rfind(piece), std::string::npos) << piece << " in " << calls;
    EXPECT_EQ(picked.wait_for(0s), std::future_status::timeout) << "the call waits for the dialog";
    ASSERT_TRUE(bus.answer(c.answer_uri));
    ASSERT_EQ(picked.wait_for(30s), std::future_status::ready);
    // Two optionals are nested: the outer one tells whether a portal answered, the inner one
    // whether a path was chosen. The row closed without a choice has the outer one filled and the
    // inner one empty.
    const auto got = picked.get();
    ASSERT_TRUE(got.has_value()) << "a portal answered";
    EXPECT_EQ(*got, c.want);
  }
  std::filesystem::remove_all(start);
}

TEST(PortalChooser, NoPortalOnTheBusGivesWayToTheFallback) {
  SessionBus bus(false);
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
  // Comparing with nullopt tests the outer optional: no portal took the request, which differs
  // from a user who chose nothing.
  EXPECT_EQ(winui::portal::choose_file({PickKind::OpenFile, "Open", std::nullopt, "", {}}), std::nullopt);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  EXPECT_EQ(winui::portal::choose_file({PickKind::OpenFile, "Open", std::nullopt, "", {}}), std::nullopt);
}

TEST(PortalChooser, APortalThatLeavesWithItsDialogOpenAnswersNoPath) {
  SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon or python3-dbus for the test's portal";
  auto picked = std::async(std::launch::async, [] {
    return winui::portal::choose_file({PickKind::Folder, "Choose", std::nullopt, "", {}});
  });
  // The dialog must be open before the portal stops; otherwise this would test the case of a bus
  // without a portal.
  ASSERT_TRUE(bus.wait_open(1)) << bus.log();
  bus.stop_portal();
  ASSERT_EQ(picked.wait_for(30s), std::future_status::ready) << "the picker does not wait for a portal that is gone";
  // The wrapping keeps the outer optional filled, so the loss of the portal counts as a closed
  // dialog and not as a missing portal.
  EXPECT_EQ(picked.get(), std::optional<PickAnswer>(PickAnswer{}));
}

}  // namespace
