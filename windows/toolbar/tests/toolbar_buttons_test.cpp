/*
 * Checks the toolbar's rules on an App built in memory, with no window drawn. The first test
 * reduces the buttons' enabled states to a string of ones and zeros for each combination of list,
 * selection and queues. The second follows button indices and drop-down rows to the actions they
 * yield, passing each row's own value back as a pick would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "windows/toolbar/toolbar_buttons.h"

namespace {

using app::ActionKind;
using store::DownloadStatus;

// Field order matters to the brace lists below: {S::complete, false, true, true} is a finished
// gallery, without a job and selected.
struct Download {
  DownloadStatus status;
  bool running = false;
  bool gallery = false;
  bool selected = false;
};

// The enabled states of the eleven buttons for a list, a selection and the queues.
std::string enabled(const std::vector<Download>& list, int queues, bool first_running, bool stray_selection = false) {
  app::App a;
  std::uint64_t id = 0;
  for (const Download& d : list) {
    app::ListEntry e;
    // Ids count up from 1 in list order, so the stray id 999 below matches no item.
    e.item.id = ++id;
    e.item.status = d.status;
    if (d.gallery) e.item.gallery = store::GallerySpec{};
    // An empty slot is enough to give the entry a job; status is set separately, so the two can
    // disagree, as one case needs.
    if (d.running) e.job = app::JobSlot{};
    if (d.selected) a.selection.insert(id);
    a.items.push_back(std::move(e));
  }
  if (stray_selection) a.selection.insert(999);
  for (int q = 0; q < queues; ++q) a.queues.push_back(store::Queue{.name = "q" + std::to_string(q)});
  // One flag per queue, sized only after the queues are added so that the indices line up.
  a.queue_running.assign(a.queues.size(), false);
  if (first_running && queues > 0) a.queue_running[0] = true;
  std::string out;
  for (const chrome::ToolbarButton& b : chrome::toolbar_buttons(a)) out += b.enabled ? '1' : '0';
  return out;
}

TEST(ToolbarButtons, EnabledByTheListTheSelectionAndTheFirstQueue) {
  using S = DownloadStatus;
  struct Case {
    const char* what;
    std::vector<Download> list;
    int queues;
    bool first_running;
    bool stray;
    // Add URL, Add Torrent, Resume, Stop, Stop All, Delete, Delete Completed, Options, Scheduler,
    // Start Queue, Stop Queue.
    const char* expected;
  };
  // Read each string by position: in the first case 11000011110 has Delete Completed on, since a
  // complete download is listed though none is selected, while Resume, Stop and Delete are off.
  // Start Queue is on and Stop Queue off, as the first queue is idle; with no queues both are off.
  const Case cases[] = {
      {"nothing selected", {{S::stopped}, {S::complete}}, 2, false, false, "11000011110"},
      {"one running, one stopped selected", {{S::downloading, true, false, true}, {S::stopped, false, false, true}},
       2, false, false, "11111101110"},
      {"one running selected", {{S::downloading, true, false, true}}, 2, false, false, "11011001110"},
      {"complete gallery selected", {{S::complete, false, true, true}}, 2, false, false, "11100111110"},
      {"complete plain download selected", {{S::complete, false, false, true}}, 2, false, false, "11000111110"},
      {"queued and error downloads resume", {{S::queued, false, false, true}, {S::error, false, false, true}}, 2, false,
       false, "11100101110"},
      {"downloading without a job is not resumable", {{S::downloading, false, false, true}}, 2, false, false,
       "11000101110"},
      {"a selected id without a download", {{S::stopped}}, 2, false, true, "11000001110"},
      {"the first queue runs", {}, 2, true, false, "11000001101"},
      {"no queues at all", {}, 0, false, false, "11000001100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enabled(c.list, c.queues, c.first_running, c.stray), c.expected) << c.what;
  }
}

TEST(ToolbarButtons, CommandsOfButtonsAndDropDownRows) {
  const std::vector<ActionKind> commands{ActionKind::AddUrl,  ActionKind::OpenTorrentFile, ActionKind::Resume,
                                         ActionKind::Stop,    ActionKind::StopAll,         ActionKind::Remove,
                                         ActionKind::DeleteCompleted, ActionKind::Options, ActionKind::Scheduler,
                                         ActionKind::StartQueue, ActionKind::StopQueue};
  for (std::uint8_t i = 0; i < commands.size(); ++i) {
    // Position 0 is expected even for the queue buttons: pressed directly, they act on the first
    // queue.
    EXPECT_EQ(chrome::toolbar_action(i), (app::Action{.kind = commands[i], .position = 0})) << int(i);
  }
  // One past the last button yields no command.
  EXPECT_EQ(chrome::toolbar_action(11).kind, ActionKind::None);

  app::App a;
  a.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Tom & Jerry"}};
  // One idle and one running queue make the start and stop rows come out with opposite enabled
  // states.
  a.queue_running = {false, true};
  const auto torrent = chrome::toolbar_menu_rows(a, chrome::kAddTorrentButton);
  std::vector<std::string> labels;
  for (const auto& row : torrent) labels.push_back(row.kind == chrome::RowKind::separator ? "-" : row.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Open &torrent file...", "Add &magnet link...", "&RSS feeds...", "-",
                                              "Torrent setti&ngs..."}));
  std::vector<ActionKind> picked;
  for (const auto& row : torrent) {
    // Separators carry no command, so only the four real rows are mapped back to actions.
    if (row.kind != chrome::RowKind::separator) picked.push_back(chrome::toolbar_menu_action(1, row.value).kind);
  }
  EXPECT_EQ(picked, (std::vector<ActionKind>{ActionKind::OpenTorrentFile, ActionKind::AddMagnet, ActionKind::RssFeeds,
                                             ActionKind::TorrentSettings}));

  const auto start = chrome::toolbar_menu_rows(a, chrome::kStartQueueButton);
  // Stops the test here on a wrong count, before the rows are indexed.
  ASSERT_EQ(start.size(), 2u);
  // The ampersand in the queue's name is doubled, because a single one in a label marks the access
  // key, as in "&RSS feeds...".
  EXPECT_EQ(start[1].label, "Start Tom && Jerry");
  EXPECT_TRUE(start[0].enabled);
  EXPECT_FALSE(start[1].enabled) << "it runs already";
  const auto stop = chrome::toolbar_menu_rows(a, chrome::kStopQueueButton);
  ASSERT_EQ(stop.size(), 2u);
  EXPECT_FALSE(stop[0].enabled);
  EXPECT_TRUE(stop[1].enabled);
  // The second row must come back as position 1, so a pick reaches its own queue and not the
  // first.
  EXPECT_EQ(chrome::toolbar_menu_action(9, start[1].value), (app::Action{.kind = ActionKind::StartQueue, .position = 1}));
  EXPECT_EQ(chrome::toolbar_menu_action(10, stop[1].value), (app::Action{.kind = ActionKind::StopQueue, .position = 1}));
  // Button 0 has no drop-down part and so no rows.
  EXPECT_TRUE(chrome::toolbar_menu_rows(a, 0).empty());
}

}  // namespace
