#pragma once
// One row of a table test over texts: the row's name (for SCOPED_TRACE), the text given, and what
// reading or turning it should give.
#include <string>

namespace fixture {

template <class Want = std::string>
struct TextCase {
  const char* name;
  std::string text;
  Want want;
};

}  // namespace fixture
