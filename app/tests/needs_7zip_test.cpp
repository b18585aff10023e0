// The 7-Zip note: which keys open the site and close it, and the App taking the note from a real
// extraction run of a 7z archive with no 7-Zip installed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "app/extract/needs_7zip.h"
#include "extractq/extract_queue.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using dialogs::Needs7zipDecision;
using dialogs::Needs7zipInput;
using Focus = Needs7zipInput::Focus;

TEST(Needs7zipNote, KeysAndButtons) {
  struct Case {
    const char* name;
    Needs7zipInput input;
    Needs7zipDecision want;
  };
  const std::vector<Case> cases{
      {"nothing", {}, {}},
      {"get clicked", {.get_clicked = true, .focus = Focus::get}, {.open_site = true}},
      {"ok clicked", {.ok_clicked = true}, {.close = true}},
      {"escape", {.escape = true}, {.close = true}},
      {"bare enter", {.enter = true}, {.close = true}},
      {"enter with a modifier", {.enter = true, .modifier_held = true}, {}},
      {"enter with a modifier on OK", {.enter = true, .modifier_held = true, .focus = Focus::ok}, {.close = true}},
      {"enter on get", {.enter = true, .focus = Focus::get}, {.open_site = true, .close = true}},
      {"ctrl+enter on get", {.enter = true, .modifier_held = true, .focus = Focus::get}, {.open_site = true}},
  };
  for (const auto& c : cases) EXPECT_EQ(dialogs::decide_needs_7zip(c.input), c.want) << c.name;
}

TEST(Needs7zipNote, TheAppOpensTheNoteForA7zWithout7Zip) {
  ::setenv("VORQ_TEST_7ZIP", "NONE", 1);
  const fs::path folder = fixture::make_temp_folder("needs7zip");
  fixture::write_text_file(folder / "pics.7z", std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + std::string(64, '\0'));

  auto app = app::create_app(app::AppStart{});
  app->headless = true;
  ASSERT_TRUE(app->extract_queue);
  EXPECT_EQ(dialogs::show_needs_7zip(*app), std::nullopt);

  store::Item item;
  item.id = 1;
  item.dest = folder / "pics.7z";
  item.file_name = "pics.7z";
  item.status = store::DownloadStatus::complete;
  app->items.push_back(app::ListEntry{.item = item});
  ASSERT_TRUE(app->extract_queue->queue_archive(item, {item}, app->settings, true));

  // The worker ends on its own; poll the queue as the logic step does each frame.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!app->seven_zip_note && std::chrono::steady_clock::now() < deadline) {
    app->extract_queue->step();
    dialogs::take_needs_7zip(*app);
    if (!app->seven_zip_note) std::this_thread::yield();
  }
  const auto window = dialogs::show_needs_7zip(*app);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->id, "needs-7zip");
  EXPECT_EQ(window->title, "7-Zip needed");
  EXPECT_EQ(window->width, 400);
  EXPECT_EQ(window->height, 118);
  EXPECT_EQ(window->message, "pics.7z is a 7z or RAR archive. Zaro extracts those with 7-Zip, which isn't installed.");
  EXPECT_EQ(window->get_button, "Get 7-Zip");

  // Ctrl+Enter with no button focused keeps the note; Escape closes it. (No case here opens the
  // site: that would start the desktop's browser.)
  EXPECT_EQ(dialogs::answer_needs_7zip(*app, {.enter = true, .modifier_held = true}), Needs7zipDecision{});
  EXPECT_TRUE(dialogs::show_needs_7zip(*app).has_value());
  EXPECT_EQ(dialogs::answer_needs_7zip(*app, {.escape = true}), Needs7zipDecision{.close = true});
  EXPECT_EQ(dialogs::show_needs_7zip(*app), std::nullopt);
  ::unsetenv("VORQ_TEST_7ZIP");
}

}  // namespace
