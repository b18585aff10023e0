#include <gtest/gtest.h>

#include "ui/text/caption.h"
#include "ui/text/elide.h"
#include "ui/text/row_fit.h"
#include "ui/text/word_wrap.h"

namespace {

using namespace text;

// 5 pt per ASCII character, 10 per CJK character, 6 per other character; an optional right-to-left
// layout that places the characters in reverse.
class FakeMeasure : public TextMeasure {
 public:
  float width(std::string_view s) const override {
    float w = 0;
    for (std::string_view c : characters(s)) {
      const char32_t ch = first_char(c);
      w += ch < 0x80 ? 5.0f : no_space_script(ch) ? 10.0f : ch == 0x0651 ? 0.4f : 6.0f;
    }
    return w;
  }
  std::vector<PlacedGlyph> layout(std::string_view s, bool rtl) const override {
    auto glyphs = TextMeasure::layout(s, rtl);
    if (!rtl) return glyphs;
    float x = 0;
    std::vector<PlacedGlyph> out;
    for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it) {
      out.push_back({it->character, x, it->advance});
      x += it->advance;
    }
    return out;
  }
};

const FakeMeasure kMeasure;

TEST(Captions, WidthsMarksAndLabels) {
  EXPECT_EQ(caption_width_ceil(60, 75), 75);
  EXPECT_EQ(caption_width_ceil(40, 75), 56);
  EXPECT_EQ(caption_width_ceil(73, 75), 89);
  EXPECT_EQ(strip_access_marks("Cu&t").text, "Cut");
  EXPECT_EQ(strip_access_marks("Cu&t").key_index, 2u);
  EXPECT_EQ(strip_access_marks("Sélé&ction").key_index, 4u) << "counted in characters";
  EXPECT_EQ(strip_access_marks("A && B").text, "A  B") << "pairs go too when measuring";
  EXPECT_EQ(accessible_label("Cu&t"), "Cut");
  EXPECT_EQ(accessible_label("&&Start"), "&Start");
  EXPECT_EQ(accessible_label("Tom && &Jerry"), "Tom & Jerry");
  EXPECT_EQ(caption_from_name("Work & play"), "Work && play");
}

TEST(Captions, AccessKeyUnderline) {
  EXPECT_EQ(access_key_underline(kMeasure, "Exit", 0, 10, false), (Underline{10, 14}));
  EXPECT_EQ(access_key_underline(kMeasure, "Cut", 2, 10, false), (Underline{20, 24}));
  // "בבג" with the key at the second ב: one ב comes before it, so the underline goes under the
  // second ב met in the laid-out (right-to-left) glyphs, at 12.
  EXPECT_EQ(access_key_underline(kMeasure, "\u05d1\u05d1\u05d2", 1, 100, true), (Underline{112, 117}));
  // A glyph narrower than half a point still gets one point.
  EXPECT_EQ(access_key_underline(kMeasure, "\u05d0\u0651", 1, 0, true), (Underline{0, 0}));
}

TEST(Elide, EndAndMiddle) {
  EXPECT_EQ(elide_to_width(kMeasure, "Downloads", 45), "Downloads");
  EXPECT_EQ(elide_to_width(kMeasure, "Downloads", 0), "...");
  EXPECT_EQ(elide_to_width(kMeasure, "Downloads", 30), "Dow...");
  EXPECT_EQ(elide_to_width(kMeasure, "日本語のテキスト", 35), "日本...");
  EXPECT_EQ(middle_elide("abcdefghij", 5), "ab...hij");
  const std::string cut = middle_elide_to_width(kMeasure, "C:/Users/me/Downloads/some/deep/folder/archive.zip", 150);
  EXPECT_TRUE(cut.starts_with("C:/")) << cut;
  EXPECT_TRUE(cut.ends_with(".zip")) << cut;
  EXPECT_LE(kMeasure.width(cut), 150);
}

TEST(WordWrap, Cases) {
  struct Case {
    const char* name;
    std::string text;
    float width;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"three words, two fit", "aaa bbb ccc", 35, {"aaa bbb", "ccc"}},
      {"checksum broken inside", "0123456789abcdef", 40, {"01234567", "89abcdef"}},
      {"break moved back to a space", "ab cdefghij", 30, {"ab", "cdefgh", "ij"}},
      {"empty line kept", "one\n\ntwo", 100, {"one", "", "two"}},
      {"japanese keeps 。 with its predecessor", "これはテスト。次", 60, {"これはテス", "ト。次"}},
      {"unbreakable piece overflows", "\u65e5", 5, {"\u65e5"}},
      // The Chinese archives note ended its first line at "和", half empty, before a Latin word.
      {"a latin word inside chinese text fills the line", "GZ \u548c XZ\uff1b\u5206\u5377\u538b\u7f29\u5305", 70,
       {"GZ \u548c XZ\uff1b\u5206\u5377", "\u538b\u7f29\u5305"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_text(kMeasure, c.text, c.width), c.want);
  }
  EXPECT_FALSE(may_start_line("。"));
  EXPECT_FALSE(may_start_line(","));
  EXPECT_TRUE(may_start_line("a"));
}

TEST(WordWrap, ParagraphsAndTwoLines) {
  EXPECT_EQ(join_paragraph_lines("Eine Zeile\nund weiter.\n\nNeu.", "de"), "Eine Zeile und weiter.\n\nNeu.");
  EXPECT_EQ(join_paragraph_lines("第一行\n第二行", "zh"), "第一行第二行");
  EXPECT_EQ(join_paragraph_lines("One\ntwo", "en"), "One\ntwo");
  EXPECT_EQ(balanced_two_lines(kMeasure, "one two three four five six", 100),
            (std::vector<std::string>{"one two three", "four five six"}));
  EXPECT_EQ(balanced_two_lines(kMeasure, "unbreakable", 20), (std::vector<std::string>{"unbreakable"}));
  EXPECT_EQ(balanced_two_lines(kMeasure, "left/right", 40), (std::vector<std::string>{"left/", "right"}));
}

TEST(RowFit, Rows) {
  // English captions that fit: nothing moves.
  const std::vector<RowBox> fits{{100, 75, 75}, {183, 75, 75}, {266, 75, 75}};
  EXPECT_EQ(fit_row(fits, 8, 0, 200), (std::vector<Placed>{{100, 75}, {183, 75}, {266, 75}}));
  // The middle caption needs 120: the row grows left to the limit, then slack shrinks first.
  const std::vector<RowBox> longer{{100, 75, 75}, {183, 75, 120}, {266, 75, 60}};
  // Beyond the left limit the short caption's box gives its slack (to 73) before the long one
  // is cut below its need.
  EXPECT_EQ(fit_row(longer, 8, 80, 200), (std::vector<Placed>{{80, 75}, {163, 97}, {268, 73}}));
  // Nothing left to take: the boxes keep their floors and the row runs past its end.
  EXPECT_EQ(fit_row(longer, 8, 140, 200), (std::vector<Placed>{{140, 75}, {223, 75}, {306, 73}}));
  // A need above the cap stops at the cap; gaps wider than the cap shrink to it.
  EXPECT_EQ(fit_row(std::vector<RowBox>{{0, 75, 300}, {200, 75, 75}}, 8, -1000, 150),
            (std::vector<Placed>{{-75, 150}, {200, 75}}));
  // Anchored left: the first box keeps its left edge and the row grows right.
  const auto left = fit_row_from_left(longer, 8, 400, 200);
  EXPECT_EQ(left.front().x, 100);
  EXPECT_EQ(left[1], (Placed{183, 120}));
  EXPECT_LE(left.back().x + left.back().width, 400);
  // Equal slack: the later box goes first.
  const std::vector<float> widths{80, 80}, bounds{75, 75};
  EXPECT_EQ(pick_shrink_box(widths, bounds, true), 1u);
}

}  // namespace

#include "testing/child_process.h"
#include "ui/fonts/text_shaper.h"
#include "ui/text/fit_audit.h"
#include "ui/text/label_layout.h"

namespace {

TEST(Labels, PlacementAndWidths) {
  // 50 pt text right-aligned at 200 starts at 151.
  EXPECT_EQ(label_elided_at(kMeasure, 200, "0123456789", 0).x, 151);
  const auto moved = paint_text_fit(kMeasure, 100, std::string(44, 'a'), 305, 20);  // 220 pt
  EXPECT_EQ(moved.x, 80);
  EXPECT_FALSE(moved.cut);
  const auto cut = paint_text_fit(kMeasure, 100, std::string(60, 'a'), 305, 20);  // 300 pt
  EXPECT_EQ(cut.x, 20);
  EXPECT_TRUE(cut.cut);
  EXPECT_LE(20 + kMeasure.width(cut.text), 300);
  const std::string_view texts[] = {"ab", "abcd"};
  EXPECT_EQ(widest_text_width(kMeasure, 10, texts, 0), 36);
  EXPECT_EQ(widest_text_width(kMeasure, 10, {}, 50), 50);
  const std::string_view captions[] = {"&OK", "&Cancel"};
  EXPECT_EQ(widest_caption_width(kMeasure, captions, 75, 60), 75);
  EXPECT_EQ(widest_caption_width(kMeasure, captions, 40, 200), 54);
  EXPECT_EQ(caption_end(kMeasure, 10, "Cu&t"), 41);
  EXPECT_EQ(check_caption_span(kMeasure, 20, 124, "Use authorization", false), (std::pair<float, float>{20, 124}));
  EXPECT_EQ(check_caption_span(kMeasure, 20, 124, "Anmeldung", true), (std::pair<float, float>{20, 83}));
  EXPECT_EQ(tooltip_margin(-3), 0);
  EXPECT_EQ(tooltip_margin(200.4f), 127);
  EXPECT_EQ(tooltip_margin(6.6f), 7);
  EXPECT_EQ(tooltip_margin(6.5f), 7);
}

TEST(FitAuditFile, ClipAndOverlapLinesOnce) {
  const auto dir = fixture::make_temp_folder("ui-audit");
  {
    FitAudit off(std::nullopt);
    EXPECT_FALSE(off.on());
    FitAudit audit(dir / "audit.txt");
    ASSERT_TRUE(audit.on());
    for (std::uint64_t frame = 1; frame <= 3; ++frame) {
      audit.check("de", "Zu lang", {10, 0, 113, 12}, {0, 0, 110, 100}, 0, 1, frame);
      audit.check("de", "Andere", {50, 2, 90, 14}, {0, 0, 110, 100}, 0, 1, frame);
    }
  }
  EXPECT_EQ(fixture::read_text_file(dir / "audit.txt"), "de\t10..113 in 0..110\tZu lang\nde\toverlap\tZu lang | Andere\n");
  std::filesystem::remove_all(dir);
}

// A text over an icon is named whichever of the two was painted first; a text beside it, an icon
// over another, an icon of another window or of an earlier frame, or one clipped away, is not.
TEST(FitAuditFile, ATextOverAPictureIsNamed) {
  const auto dir = fixture::make_temp_folder("ui-audit-pictures");
  {
    FitAudit audit(dir / "audit.txt");
    ASSERT_TRUE(audit.on());
    const text::TextBox all{0, 0, 500, 500};
    audit.check_picture("ru", "page-icon", {20, 40, 52, 72}, all, 1, 1);
    audit.check("ru", "Входы", {30, 50, 90, 64}, all, 0, 1, 1);          // over the icon, painted after it
    audit.check("ru", "Рядом", {95, 50, 150, 64}, all, 0, 1, 1);         // beside it
    audit.check_picture("ru", "second-icon", {30, 40, 62, 72}, all, 1, 1);  // over an icon, under "Входы"
    audit.check("ru", "Другое окно", {20, 50, 90, 64}, all, 0, 2, 1);   // another window
    audit.check_picture("ru", "clipped", {200, 40, 232, 72}, {0, 0, 150, 500}, 1, 1);
    audit.check("ru", "Под срезом", {200, 50, 260, 64}, all, 0, 1, 1);
    audit.check("ru", "Позже", {20, 50, 90, 64}, all, 0, 1, 2);          // the next frame: the icons are gone
  }
  EXPECT_EQ(fixture::read_text_file(dir / "audit.txt"),
            "ru\tover a picture\tpage-icon | Входы\nru\tover a picture\tsecond-icon | Входы\n");
  std::filesystem::remove_all(dir);
}

// The run order of a right-to-left UI's texts, read from glyphs as a shaper lays them out: a text
// laid out as a right-to-left paragraph passes, the same text laid out from the left is named when
// its runs then stand otherwise, and so is a line whose address is not isolated (its closing "/"
// goes to the other end); a Latin path laid out from the left and an all-Arabic caption pass either way.
// A text of Latin letters alone laid out from the right is named when its punctuation moves (its
// glyphs out of the written order), not when isolated, when nothing moves, when only the mark
// ending it moves to the line's end or when it begins with a number. A size whose unit stands
// before its number ("MB 2.86", bare in a right-to-left line) is named, isolated it is not.
TEST(FitAuditFile, ARightToLeftTextWhoseRunsStandOutOfOrderIsNamed) {
  const fonts::TextShaper shaper(fonts::Family::tahoma, 13);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  const auto dir = fixture::make_temp_folder("ui-audit-order");
  const struct {
    std::string text;
    bool laid_out_from_the_right;
    bool named;
  } cases[] = {
      {"استخدم FTP في وضع PASV", true, false},
      {"استخدم FTP في وضع PASV", false, true},
      {"استعراض...", true, false},
      {"استعراض...", false, true},
      {"ملف جديد", false, false},
      {"/home/user/تنزيلات/", false, false},
      {"احفظ في /home/user/Downloads/ الآن", true, true},
      {"احفظ في \u2066/home/user/Downloads/\u2069 الآن", true, false},
      {"اسم \u2066تقرير سنوي.zip\u2069", true, false},
      // A Latin name beginning with a digit or a dot, not isolated in an Arabic line.
      {"يستخرج 7-Zip أرشيفات 7z", true, true},
      {"يستخرج \u20667-Zip\u2069 أرشيفات 7z", true, false},
      {"المقسّم (.part1.rar، .7z.001) حين", true, true},
      {"المقسّم (\u2066.part1.rar\u2069، \u2066.7z.001\u2069) حين", true, false},
      // Latin letters alone: laid out from the right, punctuation at an end moves to the other.
      {"Ctrl++ / Ctrl+-", true, true},
      {"Ctrl++ / Ctrl+-", false, false},
      {"\u2066Ctrl++ / Ctrl+-\u2069", true, false},
      {"Ctrl+Up / Ctrl+Down", true, false},
      {"(200)", true, false},
      {"DNS:", true, false},
      {"Download?", true, false},
      {"4.88 KB", true, true},
      {"\u20664.88\u00A0KB\u2069", true, false},
      {"4.88 KB", false, false},
      {"\u20660.52\u00A0KB\u2069 ( 45% )", true, false},
      {"\u05e0\u05d3\u05e8\u05e9\u05d9\u05dd 2.86 MB", true, true},
      {"\u05e0\u05d3\u05e8\u05e9\u05d9\u05dd \u20662.86\u00A0MB\u2069", true, false},
      {"\u05e0\u05d3\u05e8\u05e9\u05d9\u05dd \u20681,023 Bytes\u2069", true, false},
  };
  std::string expected;
  {
    FitAudit audit(dir / "audit.txt");
    ASSERT_TRUE(audit.on());
    for (const auto& c : cases) {
      std::vector<GlyphAt> glyphs;
      // The glyphs a painter draws: those with a picture.
      for (const fonts::LineGlyph& g : shaper.line(c.text, c.laid_out_from_the_right).glyphs)
        if (shaper.glyph_image(g.key).width > 0) glyphs.push_back({static_cast<float>(g.x), g.cluster});
      audit.check_order("ar", c.text, c.laid_out_from_the_right, glyphs);
      if (c.named) expected += "ar\trun order\t" + c.text + "\n";
    }
  }
  EXPECT_EQ(fixture::read_text_file(dir / "audit.txt"), expected);
  std::filesystem::remove_all(dir);
}

}  // namespace

#include "ui/text/sentence.h"

namespace {

TEST(Sentence, PiecesAndSlots) {
  const std::vector<SentenceField> fields{{"kb", 50, 20}, {"n", 30, 20}};
  const auto pieces = sentence_pieces("Maximum {kb} KBytes/sec {other}", fields);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(std::get<std::string>(pieces[0]), "Maximum");
  EXPECT_EQ(std::get<FieldPiece>(pieces[1]).name, "kb");
  EXPECT_EQ(std::get<std::string>(pieces[2]), "KBytes/sec {other}") << "a name not offered stays text";

  const std::vector<LineSlot> slots{{false, 10, 20, 80, 8, 4, 20}, {false, 10, 50, 80, 38, 4, 50}};
  // Leading text 35 wide (7 chars): the field goes to max(80, 10 + 35 + 3).
  const auto one = layout_sentence(kMeasure, "Maximum {kb} KBytes", fields, slots, 0);
  ASSERT_EQ(one.fields.size(), 2u);
  EXPECT_EQ(one.fields[0].left, 80);
  EXPECT_EQ(one.texts[1].x, 134) << "text after a field starts after it plus the gap";
  EXPECT_EQ(one.fields[1].name, "n");
  EXPECT_EQ(one.fields[1].left, 134 + 30 + 4) << "a field the translation lost goes after the last piece";
  // Three lines on two slots: the third line's pieces join the second slot's line.
  const auto three = layout_sentence(kMeasure, "a\nb\nc", {}, slots, 0);
  ASSERT_EQ(three.texts.size(), 3u);
  EXPECT_EQ(three.texts[2].baseline, 50);
  EXPECT_GT(three.texts[2].x, three.texts[1].x);
}

}  // namespace
