// The link grabber from the App's side: pasted text and a web page become packages, links already
// in the list stay unchecked and are never looked up, and the per-frame checks against a local
// nginx give each link its status, size and name.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/feeds/grabber_intake.h"
#include "app/intake/intake_links.h"
#include "app/step/logic_step.h"
#include "core/runtime.h"
#include "feeds/grabber/grabber_model.h"
#include "testing/child_process.h"
#include "testing/nginx.h"

namespace {

using Kind = grabber::LinkStatus::Kind;

TEST(GrabberIntake, PastedTextAndPagesBecomeCheckedPackages) {
  fixture::NginxServer nginx({.server_extra = "location = /private.zip { return 403; }"
                                              " location = /old.zip { return 410; }"});
  fixture::write_text_file(nginx.root() / "movie.part1.rar", std::string(2048, 'a'));
  fixture::write_text_file(nginx.root() / "movie.part2.rar", std::string(1024, 'b'));
  fixture::write_text_file(nginx.root() / "notes.pdf", "pdf");
  rt::Runtime runtime;
  app::AppStart start;
  start.runtime = &runtime;
  auto app = app::create_app(std::move(start));
  app->headless = true;
  store::Item known;
  known.id = app->next_id++;
  known.url = *url::Url::parse(nginx.url("/notes.pdf"));
  app->items.push_back(app::ListEntry{.item = known});

  auto state = app::new_grabber_state(*app);
  EXPECT_EQ(state.hide_web_pages, app->settings.grabber_hide_pages);
  const std::string page = "<html><body><a href=\"" + nginx.url("/movie.part1.rar") + "\">1</a> <a href=\"" +
                           nginx.url("/movie.part2.rar") + "\">2</a> <a href=\"" + nginx.url("/notes.pdf") +
                           "\">notes</a></body></html>";
  grabber::add_links(state, app::link_records(page), "links.html", app::listed_addresses(*app));
  app::add_pasted_links(state, "see " + nginx.url("/private.zip") + "\nand " + nginx.url("/old.zip") + " and " +
                                   nginx.url("/movie.part1.rar#dup"));
  ASSERT_EQ(state.links.size(), 5u);
  std::vector<std::string> names;
  for (const auto& p : state.packages) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"movie", "Already in the list", "Various files"}));
  EXPECT_EQ(state.source, "links.html, Pasted");
  EXPECT_TRUE(state.links[2].listed);

  for (int frame = 0; frame < 2000 && app::step_link_checks(*app, state); ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(state.links[0].status.kind, Kind::Online);
  EXPECT_EQ(state.links[0].size, 2048u);
  EXPECT_EQ(state.links[1].size, 1024u);
  EXPECT_EQ(state.links[2].status.kind, Kind::NotChecked);  // already in the list: never looked up
  EXPECT_EQ(state.links[3].status.kind, Kind::NeedsLogin);
  EXPECT_TRUE(state.links[3].checked);
  EXPECT_EQ(state.links[4].status, (grabber::LinkStatus{Kind::Offline, 410}));
  EXPECT_FALSE(state.links[4].checked);

  // Confirmed: the movie volumes as one package; the offline link is left out.
  const auto movie = grabber::chosen_package(state, 0);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->links.size(), 2u);
  EXPECT_TRUE(movie->extract);
  const auto various = grabber::chosen_package(state, 2);
  ASSERT_TRUE(various);
  ASSERT_EQ(various->links.size(), 1u);
  EXPECT_EQ(various->links[0].name, "private.zip");
}

// Links the browser hands over open the grabber as its model and the App's logic step checks them
// online with nothing drawn; a second list joins the open grabber.
TEST(GrabberIntake, BrowserLinksAreCheckedByTheLogicStep) {
  fixture::NginxServer nginx({.server_extra = "location = /gone.zip { return 404; }"});
  fixture::write_text_file(nginx.root() / "one.zip", std::string(3000, 'a'));
  rt::Runtime runtime;
  app::AppStart start;
  start.runtime = &runtime;
  auto app = app::create_app(std::move(start));
  app->settings.grabber_check = true;

  ipc::LaunchRequest browser;
  browser.links = {nginx.url("/one.zip"), nginx.url("/gone.zip")};
  browser.referer = nginx.url("/");
  EXPECT_FALSE(app::intake_links(*app, browser));
  ASSERT_TRUE(app->slots->grabber);
  EXPECT_EQ(app->slots->grabber->source, "Links from the browser");
  ipc::LaunchRequest more;
  more.links = {nginx.url("/one.zip?second")};
  EXPECT_FALSE(app::intake_links(*app, more));
  ASSERT_EQ(app->slots->grabber->links.size(), 3u);

  const auto settled = [&] {
    return std::all_of(app->slots->grabber->links.begin(), app->slots->grabber->links.end(), [](const grabber::GrabbedLink& l) {
      return l.status.kind != Kind::NotChecked && l.status.kind != Kind::Checking;
    });
  };
  for (int frame = 0; frame < 2000 && !settled(); ++frame) {
    app::logic_step(*app);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(app->slots->grabber->links[0].status.kind, Kind::Online);
  EXPECT_EQ(app->slots->grabber->links[0].size, 3000u);
  EXPECT_EQ(app->slots->grabber->links[1].status, (grabber::LinkStatus{Kind::Offline, 404}));
  EXPECT_TRUE(app->items.empty());
  app::drop_app(std::move(app));
}

}  // namespace
