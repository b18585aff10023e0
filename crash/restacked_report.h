#pragma once
// A report made readable after the fact: once a release's symbols are on hand, the same dump
// analysed again names the functions the first analysis could only give as addresses. Only the
// stacks and the line naming the modules without symbols change; everything else the report
// holds (what the program said, its log, the system) stays as it was written.

#include <string>

#include "crash/analyze.h"

namespace crash::report {

// `text` as written from `first`, with each thread's stack as `again` (the same dump, matched by
// thread id) shows it and the "No symbols for:" line brought up to date (dropped when none is
// left). A stack not found in the text as written is left alone.
[[nodiscard]] std::string with_new_stacks(std::string text, const Analysis& first, const Analysis& again);

}  // namespace crash::report
