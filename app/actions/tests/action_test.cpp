/*
 * Pins two things other code can come to rely on: the number behind an action kind and the text an
 * action is written as. Both tests walk a table of cases with non-fatal checks, so one run reports
 * every row that differs.
 */
#include "app/actions/action.h"

#include <gtest/gtest.h>

namespace {

using app::Action;
using app::ActionKind;

// The table samples the kinds rather than listing them all, yet a kind put in among them still
// shows: one added before Browse would move it from 30 to 31 and shift the later rows too.
TEST(ActionKinds, KeepTheirPlaces) {
  struct Case { ActionKind kind; int place; const char* name; };
  const Case kCases[] = {
      {ActionKind::AddUrl, 0, "AddUrl"},           {ActionKind::Exit, 8, "Exit"},
      {ActionKind::RemoveWithFiles, 11, "RemoveWithFiles"}, {ActionKind::ShowMain, 18, "ShowMain"},
      {ActionKind::Browse, 30, "Browse"},          {ActionKind::DrawWith, 40, "DrawWith"},
      {ActionKind::OpenFolder, 46, "OpenFolder"},  {ActionKind::Social, 56, "Social"},
      {ActionKind::RssFeeds, 67, "RssFeeds"},      {ActionKind::Arrange, 74, "Arrange"},
      {ActionKind::MoveToCategory, 79, "MoveToCategory"}, {ActionKind::None, 80, "None"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(c.kind), c.place);
    EXPECT_EQ(app::action_name(c.kind), c.name);
  }
}

// Covers a kind with no payload, a number, a flag, a quoted text and optional values: an unset
// column gives None, column 3 gives Some(3).
TEST(ActionText, PayloadsAsTheLogWritesThem) {
  struct Case { Action action; const char* want; };
  const Case kCases[] = {
      {{.kind = ActionKind::Stop}, "Stop"},
      {{.kind = ActionKind::StartQueue, .position = 0}, "StartQueue(0)"},
      {{.kind = ActionKind::Arrange}, "Arrange(None)"},
      {{.kind = ActionKind::Arrange, .column = 3}, "Arrange(Some(3))"},
      {{.kind = ActionKind::Export, .flag = true}, "Export { vu2: true }"},
      {{.kind = ActionKind::Import, .flag = false}, "Import { vu2: false }"},
      {{.kind = ActionKind::Theme, .text = "say \"hi\""}, R"(Theme("say \"hi\""))"},
      {{.kind = ActionKind::DrawWith, .renderer = settings::Api::direct3d}, "DrawWith(Direct3D)"},
      {{.kind = ActionKind::Language}, "Language(None)"},
      {{.kind = ActionKind::Browse, .category = settings::CustomCategoryId{7}}, "Browse(Custom(7))"},
      {{.kind = ActionKind::MoveToCategory, .category = settings::BuiltinCategory::music}, "MoveToCategory(Builtin(Music))"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(app::action_text(c.action), c.want);
  }
}

}  // namespace
