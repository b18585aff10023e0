/*
 * Builds the text report for a crash, panic, freeze or unexpected exit, and saves it beside the
 * dump or, without one, in the "crashes" folder. write_report() drives the work: it analyses the
 * dump, gathers state, time and redacted log lines in a ReportContext, and hands that to
 * report_text() and signature(). Both choose the thread to describe through subject_thread() and
 * judge freezes with classify_freeze(), so the explanation and the signature follow the same
 * evidence. Each step copes with a missing analysis, session or panic by leaving its part out or
 * falling back to a vaguer text.
 */
#include "crash/report.h"

#include "core/log.h"
#include "crash/log_setup.h"
#include "crash/redact.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <map>

namespace crash::report {

namespace {

constexpr std::string_view kHeader = "---- ZARO Download crash report ----";
// report_text() picks an entry by a remainder of 5, so adding or removing one means changing that
// divisor too.
constexpr std::string_view kApologies[] = {
    "Sorry about that.", "That wasn't supposed to happen.",
    "Even download managers have bad days.", "This one is on us.",
    "Thank you for sending this; it helps."};
// The window toolkit's wait for the next event: a frozen frame that is back here recovered.
constexpr std::string_view kIdleWait = "SDL_WaitEventTimeout";
// Matched as case-sensitive pieces anywhere in the top frame's function name, which is why "Wait"
// and "wait" are both listed. A very short word added here would also match inside unrelated
// names.
constexpr std::string_view kWaitWords[] = {
    "Wait", "wait", "Sleep", "sleep", "Delay", "futex", "psynch", "poll", "select", "Recv",
    "recv", "NtRead", "IoCompletion", "accept", "semaphore", "park", "lock_slow", "syscall",
    "mach_msg"};
// Code that is not the program's own: the C++ runtime, the C library and the crash library.
constexpr std::string_view kForeignPrefixes[] = {
    "std::", "__gnu_cxx::", "__cxxabiv1::", "__cxa_", "__gxx_", "_Unwind_", "__libc_", "__GI_",
    "__pthread", "__restore_rt", "crash::", "logging::", "spdlog::", "fmt::", "testing::",
    "abort", "raise", "__sanitizer", "__asan", "__ubsan"};
// Compared with the whole cleaned name, not as prefixes. The stack shown for a panic starts at the
// first frame that matches one of these.
constexpr std::string_view kPanicEntries[] = {"__cxa_throw", "__cxa_rethrow", "std::terminate",
                                              "__cxa_call_terminate"};

// `recovered` changes the text of a freeze only. The return after the switch covers a value
// outside the enum.
std::string title(ReportKind kind, bool recovered) {
  switch (kind) {
    case ReportKind::crash: return "ZARO crashed";
    case ReportKind::panic: return "ZARO hit an internal error and closed";
    case ReportKind::freeze:
      return recovered ? "The window stopped responding (it recovered)"
                       : "The window stopped responding";
    case ReportKind::exit: return "ZARO closed unexpectedly";
  }
  return "ZARO crashed";
}

// The first module of the analysis is taken to be the program itself. Without one, callers do
// without the module check or decide from less.
std::optional<std::string> main_module(const ReportContext& c) {
  if (c.analysis && !c.analysis->modules.empty()) return c.analysis->modules.front().name;
  return std::nullopt;
}

const Thread* find_thread(const Analysis& a, std::uint32_t id) {
  for (const auto& t : a.threads)
    if (t.id == id) return &t;
  return nullptr;
}

// Gives the thread the report is about, or null when there is no analysis or no match. The pointer
// leads into c.analysis, and report_text() later compares it by address, so the analysis must not
// be copied or changed in between.
const Thread* subject_thread(ReportKind kind, const ReportContext& c) {
  if (!c.analysis) return nullptr;
  if (kind == ReportKind::freeze) {
    if (!c.state.freeze) return nullptr;
    // A reported id wins. When it is 0 (unknown) or the dump has no such thread, the first thread
    // stands in, but only if the record says the main thread froze.
    if (c.state.freeze->ui_thread != 0)
      if (const Thread* t = find_thread(*c.analysis, c.state.freeze->ui_thread)) return t;
    if (c.state.freeze->main && !c.analysis->threads.empty()) return &c.analysis->threads.front();
    return nullptr;
  }
  if (!c.analysis->crashing_thread) return nullptr;
  return find_thread(*c.analysis, *c.analysis->crashing_thread);
}

// Looks at every frame and not just the top one, because the toolkit's wait goes on into system
// calls of its own.
bool shows_idle_wait(const Thread* t) {
  if (!t) return false;
  for (const auto& f : t->frames)
    if (f.function && f.function->find(kIdleWait) != std::string::npos) return true;
  return false;
}

// One digit after the point, ties to even (the default rounding of the C library).
std::string seconds_text(std::uint64_t ms) {
  // 1250 ms is exactly 1.25 s and gives "1.2", while 750 ms gives "0.8".
  return fmt::format("{:.1f}", static_cast<double>(ms) / 1000.0);
}

std::string hex(std::uint64_t value) { return fmt::format("0x{:x}", value); }

std::string shortened_path(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  constexpr std::string_view kSources = ZD_SOURCE_DIR "/";
  if (path.starts_with(kSources)) return path.substr(kSources.size());
  // The order of the markers matters: "/usr/include/c++/13/vector" holds both and becomes
  // "c++/13/vector", not "include/c++/13/vector".
  for (std::string_view marker : {std::string_view("/c++/"), std::string_view("/include/")}) {
    const auto at = path.find(marker);
    if (at != std::string::npos) return path.substr(at + 1);
  }
  return path;
}

std::optional<std::int64_t> parse_time(std::string_view text) {
  std::tm tm{};
  const std::string s(text);
  // Reads the form utc_now() writes. timegm() takes the fields as UTC; mktime() would shift the
  // result by the local time zone.
  if (!strptime(s.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return std::nullopt;
  return static_cast<std::int64_t>(timegm(&tm));
}

// 59 gives "59 s", 125 gives "2 min 5 s" and 3725 gives "1 h 2 min", with the seconds dropped from
// an hour on. The caller has already ruled out negative values.
std::string running_for(std::int64_t seconds) {
  if (seconds < 60) return fmt::format("{} s", seconds);
  if (seconds < 3600) return fmt::format("{} min {} s", seconds / 60, seconds % 60);
  return fmt::format("{} h {} min", seconds / 3600, seconds % 3600 / 60);
}

std::string scale_text(float scale) {
  std::string text = fmt::format("{}", scale);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

// Needs c.state.freeze to be set, which report_text() checks first. `subject` may be null.
std::string freeze_explanation(const ReportContext& c, const Thread* subject) {
  const Freeze& freeze = *c.state.freeze;
  const auto& busy = freeze.busy;
  // Comes before any classification: once the thread is back in its event wait, its top frame says
  // nothing about what held it.
  if (shows_idle_wait(subject)) {
    std::string line = fmt::format(
        "The window did not answer for {} s, but it was back to waiting for events when this "
        "snapshot was taken, so the stacks below don't show what held it.",
        freeze.seconds);
    if (busy)
      line += fmt::format(" Its thread ran {} of {} s while it did not answer.",
                          seconds_text(busy->cpu_ms), seconds_text(busy->wall_ms));
    return line;
  }
  const Frame* top = subject && !subject->frames.empty() ? &subject->frames.front() : nullptr;
  // Each ending brings its own punctuation, since it is joined straight onto "one frame never
  // finished".
  std::string sentence;
  if (!busy) {
    sentence = " (a deadlock or an endless loop).";
  } else {
    const std::string cpu = seconds_text(busy->cpu_ms), wall = seconds_text(busy->wall_ms);
    switch (classify_freeze(c, top, main_module(c))) {
      case FreezeClass::all_along:
        sentence = fmt::format(". Its thread ran all along ({} of {} s): an endless or very long loop.", cpu, wall);
        break;
      case FreezeClass::waiting:
        sentence = fmt::format(". Its thread was waiting (it ran {} of {} s): a deadlock, or a wait on the disk or the network.", cpu, wall);
        break;
      case FreezeClass::busy_elsewhere:
        sentence = fmt::format(
            ". Its thread ran only {} of {} s, and not in a wait: the computer was too busy to run ZARO, or slow to load it from disk{}. Most likely not a bug in ZARO.",
            cpu, wall, busy->faults ? fmt::format(" ({} page faults meanwhile)", *busy->faults) : "");
        break;
      case FreezeClass::undecided:
        sentence = fmt::format(". Its thread ran {} of {} s.", cpu, wall);
        break;
    }
  }
  return fmt::format("The window did not answer for {} s: one frame never finished{}",
                     freeze.seconds, sentence);
}

// Threads with the same key share one block in the report. Twelve frames is also the limit
// report_text() prints for them, so differences deeper down don't split a group. Offsets and
// source lines are not compared.
std::string identity_key(const Thread& t) {
  std::string key;
  for (std::size_t i = 0; i < t.frames.size() && i < 12; ++i) {
    if (i) key += '|';
    key += t.frames[i].function.value_or("?");
  }
  return key;
}

std::string utc_now() {
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(std::time(nullptr)));
}

}  // namespace

std::string file_stem(ReportKind kind) {
  // Uses local time, while the Time line inside the report is UTC, so the two can differ by the
  // zone offset.
  return fmt::format("{:%Y-%m-%d_%H-%M-%S}-{}", fmt::localtime(std::time(nullptr)),
                     kind_name(kind));
}

// Reduces a demangled name to its plain qualified form, so that the same function gives the same
// signature whatever its arguments: "ns::Box<int>::put(int)" becomes "ns::Box::put".
std::string clean_function_name(std::string_view raw) {
  std::string name(raw);
  // Has to happen before the cut at the first parenthesis, which would otherwise end
  // "app::(anonymous namespace)::run()" at "app::". The 21 is the length of the replaced text.
  for (std::size_t at; (at = name.find("(anonymous namespace)")) != std::string::npos;)
    name.replace(at, 21, "{anonymous}");
  name = name.substr(0, name.find('('));
  std::size_t start = 0;
  while (start < name.size() && (name[start] == '<' || name[start] == '&')) ++start;
  std::string out;
  int depth = 0;
  for (std::size_t i = start; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      --depth;
    } else if (depth == 0) {
      out += c;
    }
    // Depth falls below zero when a leading "<" was skipped above and its partner turns up:
    // "<app::Task>::run" ends here as "app::Task".
    if (depth < 0) break;
  }
  // Names a lambda after the function around it: "app::run::{lambda(int)#1}" was cut to
  // "app::run::{lambda" and now becomes "app::run".
  if (const auto lambda = out.find("::{lambda"); lambda != std::string::npos) out.resize(lambda);
  while (out.ends_with("::")) out.resize(out.size() - 2);
  return out;
}

// Expects a name from clean_function_name(), as the prefixes are compared from its very start.
// "crash::" is among them, so the crash code itself is not blamed.
bool is_candidate_frame(std::string_view cleaned) {
  if (cleaned.empty()) return false;
  for (std::string_view prefix : kForeignPrefixes)
    if (cleaned.starts_with(prefix)) return false;
  return true;
}

// Gives 0 when no entry point is found, so the stack is then shown from its top. Frames without a
// function name are passed over.
std::size_t panic_entry_index(const std::vector<Frame>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].function) continue;
    const std::string cleaned = clean_function_name(*frames[i].function);
    for (std::string_view entry : kPanicEntries)
      if (cleaned == entry) return i;
  }
  return 0;
}

std::string thread_title(const Thread& t) {
  return t.name ? fmt::format("{} ({})", *t.name, t.id) : std::to_string(t.id);
}

void write_frames(std::string& out, const std::vector<Frame>& frames, std::size_t from,
                  std::optional<std::size_t> limit) {
  // A start past the end shows nothing instead of wrapping the unsigned subtraction. Numbering
  // restarts at 0 from `from`; with 20 frames, a start of 0 and a limit of 12, the last line says
  // 8 more.
  const std::size_t available = from < frames.size() ? frames.size() - from : 0;
  const std::size_t shown = limit ? std::min(*limit, available) : available;
  for (std::size_t i = 0; i < shown; ++i) {
    const Frame& f = frames[from + i];
    if (f.function) {
      out += fmt::format("{:>3}: {}", i, *f.function);
      if (f.file) out += fmt::format("\n       at {}:{}", shortened_path(*f.file), f.line.value_or(0));
      out += '\n';
    } else {
      out += fmt::format("{:>3}: {} + {}\n", i, f.module.value_or("?"), hex(f.offset));
    }
  }
  if (shown < available) out += fmt::format("     … {} more\n", available - shown);
}

// Sorts a freeze by the share of time its thread ran, then by what its top frame was doing.
// Missing figures or a span under one second are undecided, which also keeps a zero out of the
// division below.
FreezeClass classify_freeze(const ReportContext& c, const Frame* top,
                            const std::optional<std::string>& main_name) {
  if (!c.state.freeze || !c.state.freeze->busy || c.state.freeze->busy->wall_ms <= 999)
    return FreezeClass::undecided;
  const auto& busy = *c.state.freeze->busy;
  const double r = static_cast<double>(busy.cpu_ms) / static_cast<double>(busy.wall_ms);
  // 3000 ms of 5000 ms is 0.6 and counts as running all along, whatever the top frame is. Below
  // that, the frame is needed to tell a wait from a starved thread.
  if (r >= 0.6) return FreezeClass::all_along;
  if (!top) return FreezeClass::undecided;
  if (top->function) {
    for (std::string_view word : kWaitWords)
      if (top->function->find(word) != std::string::npos) return FreezeClass::waiting;
    // A named function that is not a wait yet ran at most 0.3 of the time was kept from running.
    // Between 0.3 and 0.6 the figures don't settle it.
    return r <= 0.3 ? FreezeClass::busy_elsewhere : FreezeClass::undecided;
  }
  // Without a function name only the module is left to judge by: stopped in the main module means
  // the thread was not given time, stopped in another one is taken as a wait inside a library.
  if (r > 0.3) return FreezeClass::undecided;
  if (!main_name) return top->module ? FreezeClass::waiting : FreezeClass::undecided;
  if (!top->module) return FreezeClass::undecided;
  return *top->module == *main_name ? FreezeClass::busy_elsewhere : FreezeClass::waiting;
}

// Gives a short text meant to come out the same for the same fault, so it holds no times, thread
// ids or dump names. It tries the special freeze cases, then the first frame of the program's own
// code, then the panic location, then the top frame's module and offset.
std::string signature(ReportKind kind, const ReportContext& c) {
  const std::string name(kind_name(kind));
  const Thread* subject = subject_thread(kind, c);
  if (kind == ReportKind::freeze && c.state.freeze) {
    if (c.analysis && shows_idle_wait(subject)) return "freeze over before the snapshot";
    const Frame* top = subject && !subject->frames.empty() ? &subject->frames.front() : nullptr;
    if (classify_freeze(c, top, main_module(c)) == FreezeClass::busy_elsewhere)
      return name + " while the computer was busy";
  }
  if (subject) {
    std::size_t i = 0;
    if (kind == ReportKind::panic) {
      // Starts below the throw, then passes the runtime's own frames, so the search begins near
      // the code that threw.
      i = panic_entry_index(subject->frames);
      while (i < subject->frames.size() && subject->frames[i].function &&
             (clean_function_name(*subject->frames[i].function).starts_with("std::") ||
              clean_function_name(*subject->frames[i].function).starts_with("__cxa")))
        ++i;
    }
    const auto main_name = main_module(c);
    for (; i < subject->frames.size(); ++i) {
      const Frame& f = subject->frames[i];
      // When the main module is known, frames of other modules are skipped, including those that
      // have no module at all.
      if (!f.function || (main_name && f.module != main_name)) continue;
      const std::string cleaned = clean_function_name(*f.function);
      if (is_candidate_frame(cleaned)) return name + " in " + cleaned;
    }
  }
  std::string place = "unknown";
  if (c.state.panic && !c.state.panic->location.empty()) {
    place = c.state.panic->location;
    // Drops a trailing column but keeps the line: "src/a.cpp:12:5" becomes "src/a.cpp:12". A
    // location with a single colon, such as "src/a.cpp:12", stays whole.
    const auto colon = place.find_last_of(':');
    if (colon != std::string::npos && colon + 1 < place.size() &&
        place.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
        place.substr(0, colon).find(':') != std::string::npos)
      place.resize(colon);
  } else if (subject && !subject->frames.empty()) {
    const Frame& f = subject->frames.front();
    place = f.module.value_or("?") + "+" + hex(f.offset);
  }
  return name + " in " + place;
}

std::string scrub_profile(std::string text, const std::optional<std::filesystem::path>& profile) {
  if (!profile) return text;
  const std::string path = profile->string();
  // A path this short, such as "/", would match all over the text and turn every slash into a
  // tilde.
  if (path.size() <= 2) return text;
  auto replace_all = [&](const std::string& from) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, from.size(), "~");
  };
  replace_all(path);
  // Source paths are printed with forward slashes by shortened_path(), so a profile path with
  // backslashes has to be searched for in both forms.
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (slashed != path) replace_all(slashed);
  return text;
}

// Puts the whole report together in memory from the context; it reads no files and no clock. A
// missing kind is treated as a crash.
std::string report_text(const ReportContext& c,
                        const std::optional<std::filesystem::path>& profile) {
  const ReportKind kind = c.kind.value_or(ReportKind::crash);
  const MonitorState& s = c.state;
  std::string out;
  auto line = [&](std::string_view text) {
    out += text;
    out += '\n';
  };
  line(kHeader);
  // The choice depends only on the time text, so the same context gives the same report. A byte
  // sum of 1003 leaves 3 and picks the fourth line.
  unsigned sum = 0;
  for (unsigned char ch : c.time) sum += ch;
  line(fmt::format("// {}", kApologies[c.time.empty() ? 0 : sum % 5]));
  line("");
  line("Time: " + c.time);
  line("Description: " + title(kind, s.recovered));
  line("Signature: " + signature(kind, c));
  if (c.dump_name) line("Dump: " + *c.dump_name);
  if (s.session && !s.session->renderer.empty()) line("Drawing with: " + s.session->renderer);
  line("");

  const Thread* subject = subject_thread(kind, c);
  switch (kind) {
    case ReportKind::panic:
      if (s.panic) {
        line(s.panic->message);
        line("  at " + s.panic->location);
        line("  thread: " + s.panic->thread);
      }
      break;
    case ReportKind::freeze:
      // This test also guards freeze_explanation(), which reads the freeze record without checking
      // it. Zero seconds means there is no span to explain.
      if (s.freeze && s.freeze->seconds != 0)
        line(freeze_explanation(c, subject));
      else
        line("A dump asked for while ZARO was running (a freeze or a panic): the window thread first.");
      if (s.recovered) line("It answered again later.");
      break;
    case ReportKind::exit:
      line("ZARO ended without closing normally, and no crash was caught (it may have been ended from outside, or the system stopped it).");
      break;
    case ReportKind::crash:
      if (c.analysis)
        line(fmt::format("{} at {}", c.analysis->crash_reason.value_or("Crash"),
                         hex(c.analysis->crash_address.value_or(0))));
      break;
  }
  line("");

  if (subject) {
    line(fmt::format("-- {}: {} --",
                     kind == ReportKind::freeze ? "Window thread (frozen)" : "Thread that crashed",
                     thread_title(*subject)));
    // A panic's stack starts where the exception was thrown, leaving out the handler frames above
    // it. No limit is set here, unlike for the other threads.
    write_frames(out, subject->frames,
                 kind == ReportKind::panic ? panic_entry_index(subject->frames) : 0, std::nullopt);
    line("");
  } else if (s.panic) {
    // The program's own backtrace is used only when the dump gave no thread to show. Trailing
    // white space goes first, so a blank trace gets no heading.
    std::string trace = s.panic->backtrace;
    while (!trace.empty() && std::isspace(static_cast<unsigned char>(trace.back()))) trace.pop_back();
    if (!trace.empty()) {
      line("-- C++ backtrace --");
      line(trace);
      line("");
    }
  }

  if (!c.log_lines.empty()) {
    line("-- What ZARO was doing (its log) --");
    for (const auto& l : c.log_lines) line(l);
    line("");
  }

  line("-- System details --");
  if (s.session) {
    const Session& se = *s.session;
    line(fmt::format("ZARO: {} ({})", se.version, se.commit));
    line("Installed with: " + se.install);
    line(fmt::format("System: {} ({})", se.os_version, se.arch));
    line("Language: " + se.language);
    line(std::string("Theme: ") + (se.dark ? "dark" : "light"));
    line("Program: " + se.exe);
    // The line is left out when the time can't be read or the start lies after it, as happens when
    // the clock was set back.
    if (auto now = parse_time(c.time); now && *now - se.started >= 0)
      line("Running for: " + running_for(*now - se.started));
  }
  if (c.analysis) {
    line(fmt::format("CPU: {} {} ({} cores)", c.analysis->cpu, c.analysis->cpu_info.value_or(""),
                     c.analysis->cpu_count));
    line(fmt::format("OS (dump): {} {}", c.analysis->os, c.analysis->os_version.value_or("")));
  }
  if (s.app_state) {
    const AppState& a = *s.app_state;
    line(fmt::format("Downloads: {} ({} running), queues: {}", a.downloads, a.running, a.queues));
    line(fmt::format("Windows open: {}", fmt::join(a.windows, ", ")));
    line("Display scale: " + scale_text(a.scale));
  }
  if (c.analysis && !c.analysis->missing_symbols.empty())
    line(fmt::format("No symbols for: {}", fmt::join(c.analysis->missing_symbols, ", ")));
  line("");

  if (c.analysis) {
    // The map sorts by key, so this list keeps the order in which the stacks were first met in the
    // dump.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const Thread*>> groups;
    for (const auto& t : c.analysis->threads) {
      // Compared by address, because the subject already has its own section above. With no
      // subject, every thread is listed here.
      if (&t == subject) continue;
      const std::string key = identity_key(t);
      if (!groups.contains(key)) order.push_back(key);
      groups[key].push_back(&t);
    }
    for (const auto& key : order) {
      const auto& members = groups[key];
      if (members.size() == 1) {
        line(fmt::format("-- Thread {} --", thread_title(*members.front())));
      } else {
        std::vector<std::string> titles;
        for (const Thread* t : members) titles.push_back(thread_title(*t));
        line(fmt::format("-- {} threads: {} --", members.size(), fmt::join(titles, ", ")));
      }
      // The first member's stack stands for the whole group.
      write_frames(out, members.front()->frames, 0, 12);
      line("");
    }
    line("-- Modules --");
    for (const auto& m : c.analysis->modules)
      line(fmt::format("{:<14}  {:<32} {:<16} {}", fmt::format("0x{:012x}", m.base), m.name,
                       m.version.value_or(""), m.debug_id.value_or("")));
  }
  // Done once over the finished text, so paths in messages, stacks, the log and the program's
  // location are all covered.
  return scrub_profile(std::move(out), profile);
}

// Failures don't stop it: a dump that can't be read or a file that can't be saved is logged, and
// the record still comes back with its text and signature.
ReportRecord write_report(const std::optional<std::filesystem::path>& dump, ReportKind kind,
                          const MonitorState& state, const std::filesystem::path& data_folder,
                          const std::optional<std::filesystem::path>& symbols_folder) {
  ReportRecord record;
  record.kind = kind;
  record.state = state;
  record.dump = dump;
  ReportContext context;
  if (dump) {
    std::vector<std::filesystem::path> folders;
    if (symbols_folder) folders.push_back(*symbols_folder);
    auto analysis = analyze::analyze(*dump, folders, state.session ? state.session->exe : "");
    if (analysis) {
      // Copied for the context first and moved into the record second; the other way round the
      // context would get an emptied analysis.
      context.analysis = *analysis;
      record.analysis = std::move(*analysis);
    } else {
      logging::get("vorq_crash::report").warn("crash report: the dump couldn't be read: {}",
                                              analysis.error());
      // The report is still written, from the state and the log alone, and the record keeps the
      // reason.
      record.analysis_error = analysis.error();
    }
    context.dump_name = dump->filename().string();
  }
  context.time = utc_now();
  context.state = state;
  context.kind = kind;
  // Each line is redacted before it enters the context, so report_text() never sees the raw log.
  for (auto& l : recent_log_lines(data_folder, 150))
    context.log_lines.push_back(redact_log_line(l, data_folder));
  std::optional<std::filesystem::path> profile;
  if (auto home = ipc::profile_dir()) profile = *home;
  record.text = report_text(context, profile);
  record.signature = signature(kind, context);

  // Written beside and renamed into place: the report window and the symbols fetch read these
  // files while a monitor may be writing one.
  const auto folder = data_folder / "crashes";
  const auto logger = logging::get("vorq_crash::report");
  if (dump) {
    // The report takes the dump's name with another extension, "a.dmp" giving "a.txt", so the two
    // can be paired. The path is set before saving and stays set if the save fails.
    record.path = std::filesystem::path(*dump).replace_extension("txt");
    if (ipc::create_private_folder(folder))
      if (auto saved = ipc::save_file(record.path, record.text); !saved)
        logger.warn("crash report: {}", saved.error().message);
  } else if (ipc::create_private_folder(folder)) {
    // With no dump to name it after, the file gets a stem from the time and kind. The path comes
    // from the save itself and is set only when that succeeds.
    if (auto saved = ipc::save_new_file(folder, file_stem(kind), ".txt", record.text))
      record.path = *saved;
    else
      logger.warn("crash report: {}", saved.error().message);
  }
  return record;
}

}  // namespace crash::report
