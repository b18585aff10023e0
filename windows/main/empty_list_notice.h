#pragma once
// The notice the main window shows where the download list shows no row: a circle with a
// downward arrow, a bold title, a line of text and a link whose command becomes the frame's. Which
// of three it is: the column filters hide every download of a view that has some ("Clear all
// filters"), the list is empty ("Add new download"), or the view holds none ("Show all
// downloads"). Centred on the list's area, mirrored in a right-to-left UI. UI thread.
#include <optional>
#include <string_view>

#include "app/actions/action.h"
#include "ui/widgets/mirror.h"

namespace app {
struct App;
}

namespace mainwin {

struct NoticeTexts {
  std::string_view title, text, link;  // English, translated when drawn
  app::ActionKind action = app::ActionKind::None;
  bool operator==(const NoticeTexts&) const = default;
};

// The first case that applies.
[[nodiscard]] NoticeTexts notice_texts(bool filter_active, bool view_has_downloads, bool list_empty);

// Where its parts go in points, from the list's area (left to right).
struct NoticePlaces {
  float x = 0;                 // the middle
  float circle_y = 0;          // the circle's centre
  float title_y = 0, text_y = 0, link_y = 0;  // baselines
};
[[nodiscard]] NoticePlaces notice_places(const widgets::RectF& list);

// Draws the notice over the list's area (points, left to right) when the list shows no row
// (`shown`: the rows the list shows); the link's command, when it was clicked. Inside the main
// window's mirror span.
[[nodiscard]] std::optional<app::Action> empty_list_notice(const app::App& app, const widgets::RectF& list,
                                                           std::size_t shown);

}  // namespace mainwin
