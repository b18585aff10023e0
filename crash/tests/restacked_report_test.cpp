#include "crash/restacked_report.h"

#include <gtest/gtest.h>

#include "crash/report.h"

namespace {

using crash::Analysis;
using crash::Frame;
using crash::Thread;

// A frame as the first analysis gives it (an address in its module) and as the second does (a name).
Frame bare(std::uint64_t offset) { return Frame{.module = "zarodownload", .offset = offset}; }
Frame named(std::string function, std::uint32_t line) {
  return Frame{.function = std::move(function), .file = "src/engine/job.cpp", .module = "zarodownload", .line = line};
}

// The crashed thread, a worker of 20 frames (cut at 12 in the text) and two threads with the same
// stack (written once for both).
Analysis analysis(bool with_names) {
  Analysis a;
  a.crash_address = 0x10;
  a.crash_reason = "SIGSEGV / SEGV_MAPERR";
  a.crashing_thread = 0;
  a.os = "Linux";
  a.cpu = "x86_64";
  const auto frame = [&](std::uint64_t offset, std::string name) {
    return with_names ? named(std::move(name), static_cast<std::uint32_t>(offset)) : bare(offset);
  };
  Thread crashed{.frames = {frame(0x10, "job::step"), frame(0x20, "job::run"), frame(0x30, "main")}, .id = 100};
  // The second analysis also sees an inlined call.
  if (with_names) crashed.frames.insert(crashed.frames.begin() + 1, named("job::inlined", 7));
  Thread worker{.name = "worker", .id = 101};
  for (std::uint64_t i = 0; i < 20; ++i) worker.frames.push_back(frame(0x100 + i, "pool::task" + std::to_string(i)));
  Thread idle_a{.frames = {frame(0x200, "pool::wait")}, .id = 102};
  Thread idle_b{.frames = {frame(0x200, "pool::wait")}, .id = 103};
  a.threads = {crashed, worker, idle_a, idle_b};
  a.modules = {crash::Module{.name = "zarodownload", .debug_id = "ab12"}};
  if (!with_names) a.missing_symbols = {"zarodownload"};
  return a;
}

std::string text_of(const Analysis& a) {
  crash::ReportContext c;
  c.kind = crash::ReportKind::crash;
  c.time = "2026-12-20T10:00:00Z";
  c.dump_name = "x.dmp";
  c.log_lines = {"a line of the log"};
  c.state.session = crash::Session{.version = "0.5.2", .commit = "abc1234", .install = "The .deb", .os = "Linux",
                                   .os_version = "Debian 12", .arch = "x86_64", .exe = "/usr/bin/zarodownload"};
  c.analysis = a;
  return crash::report::report_text(c, std::nullopt);
}

std::string without_signature(std::string text) {
  const auto at = text.find("Signature: ");
  return at == std::string::npos ? text : text.erase(at, text.find('\n', at) - at);
}

// The report made readable is the report the second analysis would have given (but for its
// signature, which stays the one the report was filed under).
TEST(RestackedReport, ReadsAsIfWrittenWithTheSymbols) {
  const Analysis first = analysis(false), again = analysis(true);
  const std::string written = text_of(first);
  ASSERT_NE(written.find("No symbols for: zarodownload"), std::string::npos);
  const std::string readable = crash::report::with_new_stacks(written, first, again);
  EXPECT_EQ(without_signature(readable), without_signature(text_of(again)));
  EXPECT_NE(readable.find("job::inlined"), std::string::npos);
  EXPECT_EQ(readable.find("No symbols for:"), std::string::npos);
  EXPECT_EQ(readable.substr(0, readable.find("Dump: ")), written.substr(0, written.find("Dump: ")));
}

TEST(RestackedReport, WhatItCannotMatchStaysAsWritten) {
  const Analysis first = analysis(false);
  Analysis again = analysis(true);
  again.threads.erase(again.threads.begin());  // the crashed thread not seen again
  again.missing_symbols = {"libc.so.6"};
  const std::string written = text_of(first);
  const std::string readable = crash::report::with_new_stacks(written, first, again);
  EXPECT_NE(readable.find("  0: zarodownload + 0x10\n  1: zarodownload + 0x20\n"), std::string::npos) << readable;
  EXPECT_NE(readable.find("pool::task0"), std::string::npos);
  EXPECT_NE(readable.find("\nNo symbols for: libc.so.6\n"), std::string::npos) << readable;
  EXPECT_EQ(crash::report::with_new_stacks("not a report", first, again), "not a report");
}

}  // namespace
