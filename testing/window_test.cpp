/*
 * Runs windows under test with a scripted user, and gives each test its own language samples and
 * look. run_window applies a WindowLook and opens the window; a ScriptedFrame draws it on the UI
 * thread while a second thread runs the script, which reaches UI state through on_ui and sees the
 * window through a UiDriver. SampleLanguages objects register themselves in one shared, locked
 * state, and a GoogleTest listener picks from it the catalogue for the file of each starting test.
 * The waiting helpers poll through wait_until, and look_at combines the parts into one complete
 * check of a window.
 */
#include "testing/window_test.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "i18n/catalogue.h"
#include "process/process_values.h"
#include "testing/poll_pause.h"
#include "texts/program_catalogue.h"
#include "texts/ui_language.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace fixture {

using namespace std::chrono_literals;

// `done` is asked before the clock is read, so even a deadline of zero gets one look. It runs on
// the calling thread, and a slow `done` can carry the wait past the deadline.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto since = std::chrono::steady_clock::now();
  const auto until = since + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    pause_before_next_look(since);
  }
  return true;
}

namespace {

// Every file's samples, the ones that are the process's catalogue now (none: the program's own),
// and whether the tests run.
struct SampleState {
  // Guards the fields below. It is not recursive: code that holds it must not call
  // SampleLanguages::install, which locks it too.
  std::mutex mutex;
  // Lets install work where no single test is current, such as in the set-up of a whole suite.
  bool tests_run = false;
  std::vector<const SampleLanguages*> all;
  const SampleLanguages* current = nullptr;
};
// A static inside a function is built at its first use, so a SampleLanguages object built during
// static initialization finds it ready, whatever the order of the source files.
SampleState& sample_state() {
  static SampleState state;
  return state;
}

// Before each test, the process's catalogue is the samples its file reads, or the program's own
// when it reads none, in the language the process starts with, and the controls speak English:
// each test sees what it sees when it runs alone, whatever ran before it in the same process.
class SampleSwitcher : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    std::lock_guard lock(sample_state().mutex);
    sample_state().tests_run = true;
  }
  void OnTestStart(const ::testing::TestInfo& test) override {
    const SampleLanguages* wanted = nullptr;
    {
      std::lock_guard lock(sample_state().mutex);
      // There is no break: when several samples name the same file, the one registered last wins.
      for (const SampleLanguages* samples : sample_state().all)
        if (samples->read_by(test.file())) wanted = samples;
      // `current` is cleared together with the catalogue, so that a later install does not take
      // its samples for the ones in use.
      if (wanted == nullptr) {
        sample_state().current = nullptr;
        i18n::use_test_catalogue(nullptr);
      }
    }
    // Called after the lock's block has ended, since install takes the same mutex. `true` puts the
    // catalogue in again even if these samples were current already, because the test before may
    // have changed it.
    if (wanted != nullptr) EXPECT_TRUE(wanted->install(true));
    text::set_ui_language(nullptr, intl::kEnglish);
  }
};

// The initializer exists for its side effect: it adds the listener during static initialization,
// before any test starts. GoogleTest owns the listener from then on and deletes it.
[[maybe_unused]] const bool kSamplesSwitched = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SampleSwitcher);
  return true;
}();

}  // namespace

SampleLanguages::SampleLanguages(std::vector<SampleLanguage> samples, const SampleReaders& readers,
                                 std::source_location where)
    : samples_(std::move(samples)) {
  const std::filesystem::path declared = std::filesystem::path(where.file_name()).lexically_normal();
  // With no readers named, the samples belong to the file that declares them. Otherwise each name
  // is taken relative to that file's folder: "../b/y.cpp" declared in "tests/a/x.h" gives
  // "tests/b/y.cpp".
  if (readers.files.empty()) readers_.push_back(declared);
  for (const std::string_view reader : readers.files) {
    readers_.push_back((declared.parent_path() / reader).lexically_normal());
  }
  std::lock_guard lock(sample_state().mutex);
  // The list holds the bare address and is read at every test start, so the object must neither
  // move nor end before the last test.
  sample_state().all.push_back(this);
}

namespace {

// A compiler names a source by the path it was reached by: absolute for the file it compiles, but
// relative to the build folder for a header found through a relative include folder (as a compiler
// cache with a base folder writes them). Two names are one file when the shorter, without the
// leading "..", is the end of the longer.
bool same_source(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto tail = [](const std::filesystem::path& p) {
    std::vector<std::filesystem::path> parts;
    for (const auto& part : p) {
      // Only leading dots are dropped: "../ui/look.h" becomes the parts "ui", "look.h".
      if (parts.empty() && (part == ".." || part == ".")) continue;
      parts.push_back(part);
    }
    return parts;
  };
  std::vector<std::filesystem::path> x = tail(a), y = tail(b);
  // Two absolute or two relative names are compared whole; matching by the end is only for one of
  // each kind.
  if (a.is_absolute() == b.is_absolute()) return x == y;
  if (x.size() > y.size()) std::swap(x, y);
  // Compared from the back, "ui/look.h" matches "/src/ui/look.h" but not "/src/gui/look.h", since
  // whole parts are compared. A name with no parts left would match everything, so it is refused.
  return !x.empty() && std::equal(x.rbegin(), x.rend(), y.rbegin());
}

}  // namespace

bool SampleLanguages::read_by(std::string_view file) const {
  const std::filesystem::path normal = std::filesystem::path(file).lexically_normal();
  return std::ranges::any_of(readers_, [&](const std::filesystem::path& reader) { return same_source(reader, normal); });
}

::testing::AssertionResult SampleLanguages::install(bool afresh) const {
  SampleState& state = sample_state();
  std::lock_guard lock(state.mutex);
  // Outside a test this passes only once the listener has seen the test program start.
  if (!state.tests_run && ::testing::UnitTest::GetInstance()->current_test_info() == nullptr) {
    return ::testing::AssertionFailure()
           << "sample languages are installed when the tests run: before that the shipped catalogues and the "
              "plural rules are not ready";
  }
  // The catalogue is built at the first install and reused by later ones, together with its
  // warnings.
  if (built_ == nullptr) {
    std::vector<intl::CatalogueSource> sources;
    std::vector<std::string> offered;
    for (const SampleLanguage& sample : samples_) {
      // The text under the sample is `beneath`, unless `over_shipped` is set and a shipped file of
      // that code exists; if none does, `beneath` stays.
      std::string_view shipped = sample.beneath;
      if (sample.over_shipped) {
        const auto files = process::language_files();
        const auto file = std::ranges::find(files, std::string_view(sample.code), &process::LanguageFile::code);
        if (file != files.end()) shipped = file->text;
      }
      sources.push_back({sample.code, shipped, sample.catalogue});
      offered.push_back(sample.code);
    }
    auto built = intl::Catalogue::build(std::move(sources), offered);
    built_ = built.catalogue.release();  // kept for the process: views into it may outlive its tests
    warnings_ = std::move(built.warnings);
  }
  // Without `afresh`, samples that are already current are left as they are.
  if (afresh || state.current != this) {
    i18n::use_test_catalogue(built_);
    state.current = this;
  }
  // The warnings are reported after the switch and at every call: the catalogue is in use even
  // when this returns a failure.
  if (!warnings_.empty()) {
    std::string all;
    for (const std::string& warning : warnings_) all += (all.empty() ? "" : "; ") + warning;
    return ::testing::AssertionFailure() << "the sample languages: " << all;
  }
  return ::testing::AssertionSuccess();
}

std::string shipped_translation(std::string_view language, std::string_view english, std::string_view context) {
  // Asks the program's own catalogue rather than the current one, so installed samples do not
  // change the answer.
  const intl::Catalogue* const shipped = &i18n::program_catalogue();
  const intl::LanguageIndex index = shipped->find_language(language).index;
  return std::string(context.empty() ? shipped->translate(index, english)
                                     : shipped->translate_in_context(index, context, english));
}

void use_language(std::string_view code) {
  // English is handled first because its index is the very value that the check below takes for
  // "not found".
  if (code == "en") {
    i18n::set_language(intl::kEnglish);
    return;
  }
  const auto found = i18n::catalogue().find_language(code);
  // A failed ASSERT leaves only this function: the language stays as it was and the caller goes
  // on.
  ASSERT_NE(found.index, intl::kEnglish) << "no sample catalogue of " << code << " is installed";
  i18n::set_language(found.index);
}

// Language "de", dark, at zoom 1.25 gives "de-dark-125"; at 1.0 there is no number. Adding a half
// rounds the percentage instead of cutting it off.
std::string WindowLook::name() const {
  std::string out = language + (dark ? "-dark" : "-light");
  if (zoom != 1.0f) out += "-" + std::to_string(static_cast<int>(zoom * 100.0f + 0.5f));
  return out;
}

std::string WindowLook::file_name(std::string_view stem) const { return std::string(stem) + "-" + name() + ".png"; }

// GoogleTest finds this by its name and argument type, and prints the look in its messages instead
// of raw bytes.
void PrintTo(const WindowLook& look, std::ostream* out) { *out << look.name(); }

std::vector<WindowLook> looks(std::initializer_list<std::string_view> languages, bool both_themes) {
  std::vector<WindowLook> out;
  // All light looks come before the dark ones: "en" and "de" with both themes give en-light,
  // de-light, en-dark, de-dark.
  for (const bool dark : {false, true}) {
    if (dark && !both_themes) break;
    for (const std::string_view language : languages) out.push_back({std::string(language), dark, 1.0f});
  }
  return out;
}

std::string look_name(const ::testing::TestParamInfo<WindowLook>& info) {
  std::string out = info.param.name();
  // GoogleTest allows only letters, digits and underscores in a parameter's name, so "de-dark-125"
  // becomes "de_dark_125".
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

void restyle_windows() {
  window::for_each_open_window([](ImGuiContext* ui, SDL_Window*) {
    theme::apply_visuals(ui);
    theme::sync_ctx_style(ui);
  });
}

void switch_look(std::string_view language, bool dark) {
  use_language(language);
  (void)theme::exchange_dark_mode(dark);
  // Windows that are already open take their colours from the new mode only through this call, so
  // it must follow the change of mode.
  restyle_windows();
}

// Unlike switch_look this restyles no open window, so it belongs before the window is made, as in
// run_window.
UseLook::UseLook(const WindowLook& look) {
  use_language(look.language);
  (void)theme::exchange_dark_mode(look.dark);
  window::set_zoom_factor(look.zoom);
}

// Goes back to fixed defaults, not to the look before: the end of an inner UseLook does not bring
// back an outer one.
UseLook::~UseLook() {
  use_language("en");
  (void)theme::exchange_dark_mode(false);
  window::set_zoom_factor(1.0f);
}

ScriptedFrame::ScriptedFrame(Draw draw, Script script) : draw_(std::move(draw)), script_(std::move(script)) {}

ScriptedFrame::ScriptedFrame(std::unique_ptr<window::AppFrame> inner, Script script)
    : inner_(std::move(inner)), script_(std::move(script)) {}

void ScriptedFrame::before_frame() {
  if (inner_) inner_->before_frame();
}

bool ScriptedFrame::tick() { return inner_ ? inner_->tick() : true; }

ScriptedFrame::~ScriptedFrame() {
  // The script works on this object, so its thread must have ended before the members go.
  // Destroying a thread that is still joinable would also end the program.
  if (thread_.joinable()) thread_.join();
}

void ScriptedFrame::ui_update() {
  // Asks for another frame even without input, so that waiting tasks are run and the frame counts
  // that scripts wait for keep growing.
  window::repaint_after(20ms);
  // Tasks run before the language is read and anything is drawn, so what the script changes in a
  // task shows in this same frame.
  tasks_.run_pending();
  text::set_ui_language(&i18n::catalogue(), i18n::current_language());
  if (draw_) draw_();
  if (inner_) inner_->ui_update();
  // The count passes 3 once, so the script starts once, after two whole frames have been drawn.
  if (++frames_ == 3) thread_ = std::thread([this] {
    script_(*this);
    done_ = true;
    // Without the wake the window would notice `done_` only at its next timed repaint.
    window::wake_ui();
  });
  if (done_) window::request_close();
}

std::string ScriptedFrame::tr(std::string_view english) {
  // The lookup runs on the UI thread, which reads the current language while drawing. It returns a
  // string of its own, so the script does not hold a view into the catalogue.
  return on_ui([english] { return std::string(i18n::tr(english)); });
}

std::expected<void, std::string> run_window(const FrameMaker& make, const std::optional<WindowLook>& look,
                                            const WindowPlace& place) {
  // Lives until this function returns, so the look holds while the window runs and is reset on
  // every way out.
  std::optional<UseLook> use;
  if (look) use.emplace(*look);
  window::MainWindowInputs in;
  in.version = "0.5.2";
  window::WindowOptions options = window::main_window_options(in);
  options.position = place.position;
  if (place.inner_size) options.inner_size = *place.inner_size;
  return renderer::run_with_fallback(
      {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
      window::ShellSwitches{},
      [&](const window::CreationContext& context, const std::string&, renderer::RendererCode)
          -> std::expected<std::unique_ptr<window::AppFrame>, std::string> { return make(context); });
}

std::expected<void, std::string> run_scripted_window(ScriptedFrame::Draw draw, ScriptedFrame::Script script,
                                                     const std::optional<WindowLook>& look, const WindowPlace& place) {
  return run_window(
      [&](const window::CreationContext&) { return std::make_unique<ScriptedFrame>(std::move(draw), std::move(script)); },
      look, place);
}

void look_at(const LookAt& test, const WindowLook& look) {
  const auto ran = run_scripted_window(
      test.draw,
      [&](ScriptedFrame& ui) {
        UiDriver driver;
        // `open` runs on the UI thread. The title is then translated into the look's language,
        // because windows are found by the title they show.
        ui.on_ui(test.open);
        const std::string title = ui.tr(test.title);
        const auto window = driver.wait_for_window(title);
        // A failed ASSERT in the script returns from the script alone. The frame then closes the
        // window, and look_at goes on to check how the run ended.
        ASSERT_TRUE(window) << "no window \"" << title << "\"";
        if (test.fits) {
          EXPECT_EQ(texts_that_do_not_fit(driver, *window), std::vector<std::string>{});
        }
        if (test.check) test.check(driver, *window);
        // Taken after `check`, so the picture shows the window in the state the check left it in.
        EXPECT_TRUE(Screenshots(test.folder).take(driver, *window, look.file_name(test.stem)));
        ASSERT_TRUE(driver.send_key(*window, "Escape"));
        // Sending the key says only that it was accepted; the window must also disappear from the
        // list.
        EXPECT_TRUE(window_gone(driver, title)) << "Escape left " << title << " open";
      },
      look, test.place);
  ASSERT_TRUE(ran) << ran.error();
}

std::optional<UiNode> wait_for_node_starting(UiDriver& driver, const UiWindow& window, widgets::NodeRole role,
                                             std::string_view start, std::chrono::milliseconds deadline) {
  std::optional<UiNode> found;
  (void)wait_until(
      [&] {
        // The loop runs through the whole table, so of several matching nodes the last one is
        // returned.
        for (const UiNode& n : driver.nodes(window))
          if (n.role == role && n.name.starts_with(start)) found = n;
        return found.has_value();
      },
      deadline);
  return found;
}

::testing::AssertionResult press_node(UiDriver& driver, const UiWindow& window, widgets::NodeRole role,
                                      std::string_view name) {
  // The wait also covers a control that appears only some frames later; "refused" below means that
  // the node was there but the action was not taken.
  const auto node = driver.wait_for_node(window, role, name);
  if (!node) {
    return ::testing::AssertionFailure() << "no " << widgets::role_name(role) << " '" << name << "' in " << window.title;
  }
  if (!driver.press(window, *node)) return ::testing::AssertionFailure() << "the press on '" << name << "' was refused";
  return ::testing::AssertionSuccess();
}

bool window_gone(UiDriver& driver, std::string_view title, std::chrono::milliseconds deadline) {
  // Goes by title alone: it is true at once if no such window was ever open, and stays false while
  // a second window of the same title remains.
  return wait_until(
      [&] { return std::ranges::none_of(driver.windows(), [&](const UiWindow& w) { return w.title == title; }); },
      deadline);
}

std::optional<UiNode> wait_for_id(UiDriver& driver, const UiWindow& window, std::string_view author_id,
                                  const std::function<bool(const UiNode&)>& holds, std::chrono::milliseconds deadline) {
  std::optional<UiNode> found;
  (void)wait_until(
      [&] {
        // Returns the first node with this id that also passes `holds`; an empty `holds` accepts
        // any. The copy in `found` outlives the node list, which is read again at each look.
        for (const UiNode& n : driver.nodes(window))
          if (n.author_id == author_id && (!holds || holds(n))) {
            found = n;
            return true;
          }
        return false;
      },
      deadline);
  return found;
}

bool shows_text(UiDriver& driver, const UiWindow& window, std::string_view text) {
  // Matches the whole name of a text node, not a part of it. A text that never appears costs the
  // driver's full default wait before this is false.
  return static_cast<bool>(driver.wait_for_node(window, widgets::NodeRole::text, text));
}

Screenshots::Screenshots(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool Screenshots::take(UiDriver& driver, const UiWindow& window, std::string_view file_name) {
  const std::uint64_t seen = driver.frames_of(window);
  (void)wait_until([&] { return driver.frames_of(window) >= seen + 2; });
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  return driver.screenshot(window, folder_ / std::string(file_name));
}

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Such rows may lie outside the window simply because their list is scrolled, so their position is
// no fault.
bool scrolls_in_its_parent(widgets::NodeRole role) {
  using widgets::NodeRole;
  return role == NodeRole::list_option || role == NodeRole::tree_row || role == NodeRole::cell;
}

std::string describe(const UiNode& node, std::string_view why) {
  return std::string(widgets::role_name(node.role)) + " '" + node.name + "': " + std::string(why);
}

}  // namespace

std::vector<std::string> texts_that_do_not_fit(const UiWindow& window, const std::vector<UiNode>& nodes,
                                               const NodeTest& may_be_cut) {
  std::vector<std::string> out;
  constexpr float kSlack = 0.5f;  // rounding of the rectangles to pixels
  for (const UiNode& node : nodes) {
    // A control shortened by its layout draws "Downl…" while its name is still "Download folder".
    // A name that has an ellipsis itself, such as "Open…", does not count as cut.
    const bool cut = !node.text.empty() && node.text != node.name && node.text.find(kEllipsis) != std::string::npos &&
                     node.name.find(kEllipsis) == std::string::npos;
    if (cut && !(may_be_cut && may_be_cut(node))) out.push_back(describe(node, "cut to \"" + node.text + "\""));
    // Comes after the test for cut text, so rows are still checked for that. Nodes without an area
    // have no position to judge.
    if (scrolls_in_its_parent(node.role) || node.rect.width <= 0 || node.rect.height <= 0) continue;
    const auto& r = node.rect;
    // In a window 400 wide, a right edge at 400.4 still fits and one at 401 does not.
    if (r.x < -kSlack || r.y < -kSlack || r.x + r.width > static_cast<float>(window.width) + kSlack ||
        r.y + r.height > static_cast<float>(window.height) + kSlack) {
      char where[160];
      std::snprintf(where, sizeof where, "at %.0f,%.0f %.0fx%.0f outside the window's %dx%d", r.x, r.y, r.width,
                    r.height, window.width, window.height);
      out.push_back(describe(node, where));
    }
  }
  return out;
}

std::vector<std::string> texts_that_do_not_fit(UiDriver& driver, const UiWindow& window, const NodeTest& may_be_cut) {
  // The window as of its last frame (it may have grown since `window` was read), until what it
  // shows settled with everything fitting, or the wait ran out.
  std::vector<std::string> faults;
  (void)wait_until([&] {
    // Matched by key, since title and size may change. If the window is no longer listed, the
    // entry passed in is used.
    UiWindow now = window;
    for (const UiWindow& w : driver.windows())
      if (w.key == window.key) now = w;
    // Overwritten at every look, so after a timeout the result holds the faults of the last look
    // only. A lasting fault therefore takes the whole deadline to be reported.
    faults = texts_that_do_not_fit(now, driver.nodes(now), may_be_cut);
    return faults.empty();
  });
  return faults;
}

}  // namespace fixture
