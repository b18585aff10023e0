// Icon sets: files indexed by catalogue id and size, the picture picked for a size, one-colour
// pictures recoloured, the registry of sets and the six built-in sets.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ui/icons/builtin_icon_set.h"
#include "ui/icons/icon_catalogue.h"
#include "ui/icons/icon_recolour.h"
#include "ui/icons/icon_set.h"
#include "ui/icons/icon_table.h"
#include "ui/paint/image_loader.h"
#include "ui/tests/png_bytes.h"

namespace {

using themeicons::Bytes;
using themeicons::IconSetFile;

// Two Bytes are equal when they point at the same buffer, so comparing them tells a buffer that
// was passed through from one that was rewritten.
Bytes text_bytes(std::string_view s) { return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end()); }
std::string as_text(const Bytes& b) { return {b->begin(), b->end()}; }

// A 2 x 1 PNG: a dark grey pixel and a red one, both half transparent.
Bytes grey_and_red_png() {
  // The low byte is red and the high byte alpha, so the first pixel is red 0x38, green 0x34, blue
  // 0x30. Its channels differ by up to 8, so a test that expects it whitened also covers a near
  // grey.
  const std::uint32_t px[2] = {0x80303438u, 0x800000FFu};
  return std::make_shared<const std::vector<std::uint8_t>>(zdtest::png_bytes(2, 1, px));
}

// The count, both ends and position 11 are pinned, so a change to the catalogue has to be followed
// here. The 53 ids are the 49 that the full-colour sets hold in the table test plus the four
// title-bar buttons.
TEST(IconCatalogue, HoldsEveryIdOnceInItsOrder) {
  ASSERT_EQ(themeicons::ICON_CATALOGUE.size(), 53u);
  EXPECT_EQ(themeicons::ICON_CATALOGUE.front().id, "tb-add-url");
  EXPECT_EQ(themeicons::ICON_CATALOGUE[11].id, "cat-all");
  EXPECT_EQ(themeicons::ICON_CATALOGUE.back().id, "ui-to-tray");
  for (std::size_t i = 0; i < themeicons::ICON_CATALOGUE.size(); ++i) {
    for (std::size_t j = i + 1; j < themeicons::ICON_CATALOGUE.size(); ++j) {
      EXPECT_NE(themeicons::ICON_CATALOGUE[i].id, themeicons::ICON_CATALOGUE[j].id);
    }
  }
  EXPECT_TRUE(themeicons::is_catalogue_id("cat-folder-open"));
  // The lookup neither folds case nor trims, so a file name has to carry the id letter for letter.
  EXPECT_FALSE(themeicons::is_catalogue_id("TB-STOP"));
  EXPECT_FALSE(themeicons::is_catalogue_id("tb-stop "));
}

// A name is read as an id, an optional -symbolic and an extension: tb-stop-symbolic.svg at 16 is
// filed under tb-stop, 16 and marked one-colour. The order of the files matters to the cases in
// which two of them compete for one key.
TEST(IconSetIndex, FilesByNameExtensionAndStanding) {
  const Bytes plain = text_bytes("<svg>plain</svg>");
  const Bytes symbolic = text_bytes("<svg>symbolic</svg>");
  const Bytes png = grey_and_red_png();
  // One key to look up and what it must hold. When present is false the lookup is the whole check
  // and the later fields are ignored.
  struct Want {
    std::string id;
    std::uint32_t size;
    bool present;
    bool monochrome = false;
    themeicons::PictureKind kind = themeicons::PictureKind::svg;
    Bytes bytes = nullptr;  // nullptr: not compared
  };
  struct Case {
    const char* name;
    std::vector<IconSetFile> files;
    bool all_tintable;
    std::vector<Want> want;
  };
  // The two symbolic cases show that a symbolic picture holds the key whether it comes before or
  // after its plain rival. The symbolic png leaves its bytes uncompared because indexing rewrites
  // such a picture into a new buffer. In the last case, cutting off -symbolic leaves an empty id,
  // which is not in the catalogue.
  const Case cases[] = {
      {"an upper-case extension is accepted",
       {{"tb-stop.PNG", 16, png}},
       false,
       {{"tb-stop", 16, true, false, themeicons::PictureKind::png, png}}},
      {"an upper-case id is not", {{"TB-STOP.png", 16, png}}, false, {{"tb-stop", 16, false}}},
      {"no extension, another extension, an unknown id",
       {{"tb-stop", 16, plain}, {"tb-stop.gif", 16, plain}, {"tb-stopp.svg", 16, plain}},
       false,
       {{"tb-stop", 16, false}}},
      {"a symbolic svg stays before a later plain one",
       {{"tb-stop-symbolic.svg", 16, symbolic}, {"tb-stop.svg", 16, plain}},
       false,
       {{"tb-stop", 16, true, true, themeicons::PictureKind::svg, symbolic}}},
      {"a symbolic png replaces an earlier plain one",
       {{"tb-stop.png", 16, png}, {"tb-stop-symbolic.png", 16, png}},
       false,
       {{"tb-stop", 16, true, true, themeicons::PictureKind::png}}},
      {"in an all-tintable set every svg is one-colour",
       {{"cat-music.svg", 16, plain}},
       true,
       {{"cat-music", 16, true, true, themeicons::PictureKind::svg, plain}}},
      {"elsewhere a plain svg is full colour",
       {{"cat-music.svg", 16, plain}},
       false,
       {{"cat-music", 16, true, false, themeicons::PictureKind::svg, plain}}},
      {"two sizes are two entries",
       {{"st-paused.svg", 16, plain}, {"st-paused.svg", 24, symbolic}},
       false,
       {{"st-paused", 16, true, false, themeicons::PictureKind::svg, plain},
        {"st-paused", 24, true, false, themeicons::PictureKind::svg, symbolic}}},
      {"the whole stem must match",
       {{"cat-folder-open.svg", 16, plain}},
       false,
       {{"cat-folder-open", 16, true}, {"cat-folder", 16, false}}},
      {"a bare -symbolic is no id", {{"-symbolic.svg", 16, plain}}, false, {{"", 16, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const themeicons::IconSet set = themeicons::index_icon_set(c.files, c.all_tintable);
    for (const Want& w : c.want) {
      auto it = set.find({w.id, w.size});
      // Stops the test on a mismatch, since the lines below would otherwise dereference the end
      // iterator.
      ASSERT_EQ(it != set.end(), w.present) << w.id << " " << w.size;
      if (!w.present) continue;
      EXPECT_EQ(it->second.monochrome, w.monochrome);
      EXPECT_EQ(it->second.kind, w.kind);
      if (w.bytes) EXPECT_EQ(it->second.bytes, w.bytes);
    }
  }
}

// Whitening happens while the set is built, so the stored bytes are already a rewritten PNG and
// must be decoded to be checked. White is the neutral start for a tint: multiplied by a colour it
// gives that colour.
TEST(IconSetIndex, SymbolicPngBecomesAWhiteTemplate) {
  const themeicons::IconSet set = themeicons::index_icon_set({{"ui-to-tray-symbolic.png", 16, grey_and_red_png()}}, false);
  const auto& image = set.at({"ui-to-tray", 16});
  const auto pixels = paint::decode_image(*image.bytes, 0, 0);
  ASSERT_TRUE(pixels) << pixels.error();
  ASSERT_EQ(pixels->rgba.size(), 8u);
  // Red stays at 0xFF beside an alpha of 0x80, so the decoded values are straight; premultiplied,
  // red would read about 0x80.
  const std::vector<std::uint8_t> want{255, 255, 255, 0x80, 0xFF, 0, 0, 0x80};  // grey whitened, red kept
  EXPECT_EQ(pixels->rgba, want);
}

TEST(IconSetPick, SmallestServingSizeElseTheNearest) {
  const Bytes svg = text_bytes("<svg/>");
  const Bytes png = grey_and_red_png();
  const themeicons::IconSet set = themeicons::index_icon_set(
      {{"st-complete.png", 48, png}, {"tb-stop.png", 16, png}, {"tb-stop.png", 24, png}, {"cat-all.svg", 16, svg}},
      false);
  struct Case {
    const char* id;
    float wanted;
    std::optional<std::uint32_t> size;
  };
  // With tb-stop at 16 and 24, a request for 19 is 3 away from one and 5 from the other, so 16 is
  // picked. At 20 both are 4 away and the larger wins. At 32 neither is large enough and 24 is
  // nearer.
  const Case cases[] = {
      {"st-complete", 16, 48},  // only one size: it serves every request
      {"st-complete", 60, 48},
      {"tb-stop", 16, 16},
      {"tb-stop", 24, 24},
      {"tb-stop", 19, 16},
      {"tb-stop", 20, 24},      // equally near: the larger
      {"tb-stop", 32, 24},
      {"cat-all", 48, 16},      // an svg serves any size
      {"cat-all", 13.5f, 16},
      {"misc-up", 16, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto picked = themeicons::pick_icon_size(set, c.id, c.wanted);
    ASSERT_EQ(picked.has_value(), c.size.has_value()) << c.id << " " << c.wanted;
    if (picked) EXPECT_EQ(picked->first, *c.size) << c.id << " " << c.wanted;
  }
}

TEST(IconRecolour, GreysBecomeTheColourAndColoursStay) {
  struct Case {
    const char* name;
    std::string_view in, out;
  };
  // All roots but one carry a fill of none, because a root without a fill is given one and that
  // would add a second change to the case. The eight-digit grey is replaced whole: leaving its
  // last two digits behind would give #ff800080.
  const Case cases[] = {
      {"three-digit grey", R"(<svg fill="none"><path fill="#333"/></svg>)", R"(<svg fill="none"><path fill="#ff8000"/></svg>)"},
      {"six-digit red stays", R"(<svg fill="none"><path fill="#ff0000"/></svg>)", R"(<svg fill="none"><path fill="#ff0000"/></svg>)"},
      {"eight-digit grey loses its alpha digits", R"(<svg fill="none"><path stroke="#80808080"/></svg>)",
       R"(<svg fill="none"><path stroke="#ff8000"/></svg>)"},
      {"none and url stay", R"svg(<svg fill="none"><path fill="url(#g)" stroke="none"/></svg>)svg",
       R"svg(<svg fill="none"><path fill="url(#g)" stroke="none"/></svg>)svg"},
      {"style properties", R"(<svg fill="none"><path style="fill:gray;stroke:#000000"/></svg>)",
       R"(<svg fill="none"><path style="fill:#ff8000;stroke:#ff8000"/></svg>)"},
      {"leading letters only", R"(<svg fill="none"><path fill="whitesmoke"/></svg>)",
       R"(<svg fill="none"><path fill="#ff8000smoke"/></svg>)"},
      {"stops and colours", R"(<svg fill="none"><stop stop-color="#fff"/><g color="black"/></svg>)",
       R"(<svg fill="none"><stop stop-color="#ff8000"/><g color="#ff8000"/></svg>)"},
      {"a root without fill gets one", R"(<svg width="16"><path d="M0 0"/></svg>)",
       R"(<svg fill="#ff8000" width="16"><path d="M0 0"/></svg>)"},
      {"a five-digit run is no colour", R"(<svg fill="none"><path fill="#12345"/></svg>)",
       R"(<svg fill="none"><path fill="#12345"/></svg>)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(as_text(themeicons::recolor_svg(text_bytes(c.in), "#ff8000")), c.out) << c.name;
  }
  // The byte 0xFF cannot occur in UTF-8, so this buffer is not text. It holds a black fill that
  // would otherwise be replaced, yet the same buffer must come back, not a partly edited copy.
  const Bytes not_utf8 = std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>{'<', 's', 'v', 'g', 0xFF, '>', 'f', 'i', 'l', 'l', '=', '"', '#', '0', '0', '0'});
  EXPECT_EQ(themeicons::recolor_svg(not_utf8, "#ff8000"), not_utf8);
}

// One form a built-in set holds ids in: the sizes, the picture kind, whether it is one-colour.
struct SetForm {
  // Each id is expected in each size, so two ids in four sizes stand for 8 keys. An id whose kind
  // or colouring changes with the size needs more than one form, as ft-disk-image does in adwaita.
  std::vector<std::string_view> ids;
  std::vector<std::uint32_t> sizes;
  themeicons::PictureKind kind;
  bool monochrome;
};

// The views point at the catalogue's own ids, so they outlive this call. A new id with one of
// these prefixes is expected in the sets at once, and the table test fails until pictures and
// counts follow.
std::vector<std::string_view> catalogue_ids(std::string_view prefix) {
  std::vector<std::string_view> ids;
  for (const auto& entry : themeicons::ICON_CATALOGUE) {
    if (entry.id.starts_with(prefix)) ids.push_back(entry.id);
  }
  return ids;
}

// Works on its own copy, so the caller's list can be used again for another set. A name in drop
// that ids does not hold is passed over without notice.
std::vector<std::string_view> without(std::vector<std::string_view> ids, std::initializer_list<std::string_view> drop) {
  std::erase_if(ids, [&](std::string_view id) { return std::ranges::find(drop, id) != drop.end(); });
  return ids;
}

// Duplicates are kept. An id listed twice for one size would push the key count in the table test
// above the size of the set, so the forms of a set must not overlap.
std::vector<std::string_view> joined(std::initializer_list<std::vector<std::string_view>> lists) {
  std::vector<std::string_view> ids;
  for (const auto& list : lists) ids.insert(ids.end(), list.begin(), list.end());
  return ids;
}

TEST(IconTable, BuiltinSetsByExactNameAndReplacement) {
  using themeicons::PictureKind;
  const std::vector<std::uint32_t> small{16, 24}, all{16, 24, 32, 48};
  const std::vector<std::string_view> title{"ui-minimize", "ui-maximize", "ui-restore", "ui-close"};
  const auto tb = catalogue_ids("tb-"), ft = catalogue_ids("ft-"), st = catalogue_ids("st-"), misc = catalogue_ids("misc-");
  struct Case {
    std::string_view set;
    // The number of files, which must also be the number of keys. For metro that is 50 ids in two
    // sizes, 2 in one size and 1 in four: 100 + 2 + 4 = 106. The full-colour sets have 49 ids in
    // four sizes, 196.
    std::size_t entries;
    std::vector<SetForm> forms;
  };
  // Every id but the title-bar buttons (the window's own caption draws those).
  const auto colour_ids = joined({tb, catalogue_ids("cat-"), misc, ft, st, {"ui-to-tray"}});
  const Case cases[] = {
      {"metro", 106,
       {{without(joined({tb, catalogue_ids("cat-"), misc, ft, st, title}), {"tb-start-queue", "ft-disk-image"}), small,
         PictureKind::svg, true},
        {{"tb-start-queue", "ft-disk-image"}, {16}, PictureKind::svg, true},
        {{"ui-to-tray"}, all, PictureKind::png, true}}},
      {"adwaita", 112,
       {{joined({tb, {"cat-queues", "cat-folder-open"}, misc, st, title}), small, PictureKind::svg, true},
        {joined({{"cat-all", "cat-compressed", "cat-documents", "cat-music", "cat-programs", "cat-video", "cat-torrents",
                  "cat-unfinished", "cat-finished", "cat-folder"},
                 without(ft, {"ft-pdf", "ft-torrent", "ft-disk-image"})}),
         small, PictureKind::png, false},
        {{"ft-pdf", "ft-torrent"}, all, PictureKind::png, false},
        {{"ft-disk-image"}, {16}, PictureKind::svg, true},
        {{"ft-disk-image"}, {24}, PictureKind::png, false},
        {{"ui-to-tray"}, all, PictureKind::png, true}}},
      {"breeze", 106,
       {{joined({{"tb-add-url", "tb-resume", "tb-stop", "tb-delete-completed", "tb-options", "tb-scheduler", "cat-all",
                  "cat-unfinished", "cat-finished", "cat-queues", "cat-folder", "cat-folder-open", "misc-emblem-ok",
                  "misc-up", "misc-down"},
                 st, title}),
         small, PictureKind::svg, true},
        {joined({{"tb-delete", "cat-compressed", "cat-documents", "cat-music", "cat-video", "cat-torrents", "misc-remove"},
                 without(ft, {"ft-pdf", "ft-executable", "ft-disk-image"})}),
         small, PictureKind::svg, false},
        {{"tb-add-torrent", "tb-stop-all", "tb-start-queue", "tb-stop-queue"}, {24}, PictureKind::svg, true},
        {{"cat-programs", "ft-executable", "ft-disk-image"}, {16}, PictureKind::svg, true},
        {{"cat-programs", "ft-executable", "ft-disk-image"}, {24}, PictureKind::svg, false},
        {{"ft-pdf"}, all, PictureKind::png, false},
        {{"ui-to-tray"}, all, PictureKind::png, true}}},
      {"luna", 196, {{colour_ids, all, PictureKind::png, false}}},
      {"aero", 196, {{colour_ids, all, PictureKind::png, false}}},
      {"aqua", 196, {{colour_ids, all, PictureKind::png, false}}},
  };
  // A built-in set added without a case here fails at this line instead of going unchecked.
  ASSERT_EQ(std::size(cases), std::size(themeicons::kBuiltinSetNames));
  for (const Case& c : cases) {
    EXPECT_EQ(themeicons::builtin_set_files(c.set).size(), c.entries) << c.set;
    const auto set = themeicons::icon_set(c.set);
    ASSERT_TRUE(set) << c.set;
    // Counts the listed keys as they are found. Once all are found and differ, a set of exactly
    // this size has no room for an unlisted one.
    std::size_t keys = 0;
    for (const SetForm& form : c.forms) {
      for (std::string_view id : form.ids) {
        for (std::uint32_t size : form.sizes) {
          ++keys;
          const auto it = set->find({std::string(id), size});
          ASSERT_NE(it, set->end()) << c.set << " " << id << " " << size;
          EXPECT_EQ(it->second.kind, form.kind) << c.set << " " << id << " " << size;
          EXPECT_EQ(it->second.monochrome, form.monochrome) << c.set << " " << id << " " << size;
        }
      }
    }
    EXPECT_EQ(set->size(), keys) << c.set << " holds keys no form lists";
    EXPECT_EQ(set->size(), c.entries) << c.set << ": no two entries share a key";
  }

  // The sets are drawn differently: the same key holds other pictures in each set that has it.
  for (const auto& [id, size] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"tb-resume", 24}, {"cat-folder", 16}, {"ft-pdf", 16}, {"st-error", 16}}) {
    // Holds copies of the pictures met so far, so contents are compared rather than pointers, and
    // a new picture is tested against all earlier ones.
    std::vector<std::vector<std::uint8_t>> seen;
    for (std::string_view name : themeicons::kBuiltinSetNames) {
      const auto set = themeicons::icon_set(name);
      const auto it = set->find({id, size});
      if (it == set->end()) continue;
      for (const auto& other : seen) EXPECT_NE(*it->second.bytes, other) << name << " " << id << " " << size;
      seen.push_back(*it->second.bytes);
    }
    // Without this floor the loop would also pass if no set had the key, as nothing would have
    // been compared.
    EXPECT_GE(seen.size(), 5u) << id;
  }

  // Names are exact; a registered set replaces the built-in one for later lookups only.
  EXPECT_FALSE(themeicons::icon_set("Metro"));
  EXPECT_FALSE(themeicons::icon_set("Aqua"));
  EXPECT_FALSE(themeicons::icon_set("luna "));
  // Taken before the replacement, because a handle stays with the set it was given; a fresh lookup
  // is needed to see the new one.
  const auto before = themeicons::icon_set("luna");
  themeicons::register_icon_set("luna", themeicons::index_icon_set({{"tb-stop.svg", 16, text_bytes("<svg/>")}}, false));
  const auto after = themeicons::icon_set("luna");
  EXPECT_EQ(after->size(), 1u);
  EXPECT_EQ(before->size(), 196u);  // an old handle keeps its set
  EXPECT_EQ(themeicons::icon_set("aero")->size(), 196u);
  // The registry outlives this test, so luna is rebuilt from its own files; otherwise a later
  // lookup would find the one-picture set.
  themeicons::register_icon_set("luna", themeicons::index_icon_set(themeicons::builtin_set_files("luna"), false));
}

TEST(IconTable, EveryBuiltinPictureRasterises) {
  std::vector<std::pair<std::string, IconSetFile>> files;
  for (std::string_view name : themeicons::kBuiltinSetNames) {
    for (IconSetFile& f : themeicons::builtin_set_files(name)) files.emplace_back(std::string(name), std::move(f));
  }
  for (IconSetFile& f : themeicons::own_set_files()) files.emplace_back("own", std::move(f));
  for (const auto& [set, f] : files) {
    const int side = static_cast<int>(f.size);
    const auto pixels = paint::decode_image(*f.bytes, side, side);
    ASSERT_TRUE(pixels) << set << " " << f.name << ": " << pixels.error();
    if (f.name.ends_with(".png")) {
      EXPECT_EQ(pixels->width, side) << set << " " << f.name << " is drawn for its size";
      EXPECT_EQ(pixels->height, side) << set << " " << f.name;
    }
    std::size_t inked = 0;
    // Alpha is the fourth byte of a pixel, so the walk starts at 3 and steps by 4, adding 1 for a
    // pixel that is not fully transparent. At size 16, 16 of the 256 pixels must be inked, which a
    // line one pixel thick across the picture meets.
    for (std::size_t i = 3; i < pixels->rgba.size(); i += 4) inked += pixels->rgba[i] > 0;
    EXPECT_GE(inked, static_cast<std::size_t>(side)) << set << " " << f.name;  // something is drawn (a bar at least)
  }
}

}  // namespace
