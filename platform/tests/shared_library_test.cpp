// Libraries opened at run time: a present library gives working functions; a missing library or
// symbol gives an error that names it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/shared_library.h"

namespace {

TEST(SharedLibrary, PresentLibraryGivesCallableFunctions) {
  auto libc = platform::SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc.has_value()) << platform::display_library_error(libc.error());
  EXPECT_EQ(libc->soname(), "libc.so.6");
  auto own_pid = libc->function<decltype(&::getpid)>("getpid");
  ASSERT_TRUE(own_pid.has_value()) << platform::display_library_error(own_pid.error());
  EXPECT_EQ((*own_pid)(), ::getpid());

  // Moving hands the open library over; the moved-from object no longer finds anything.
  platform::SharedLibrary moved = std::move(*libc);
  EXPECT_TRUE(moved.symbol("getpid").has_value());
  EXPECT_FALSE(libc->symbol("getpid").has_value());
}

TEST(SharedLibrary, MissesAreNamed) {
  struct Case {
    const char* name;
    std::string library;
    std::string symbol;  // looked up once the library opens
    std::string want_start;
  };
  const Case kCases[] = {
      {"missing library", "libzd-absent.so.9", "", "cannot load libzd-absent.so.9: "},
      {"missing symbol", "libc.so.6", "zd_no_such_function", "libc.so.6 has no symbol zd_no_such_function: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto library = platform::SharedLibrary::open(c.library);
    std::string text;
    if (!library) {
      EXPECT_EQ(library.error().library, c.library);
      EXPECT_TRUE(library.error().symbol.empty());
      text = platform::display_library_error(library.error());
    } else {
      auto found = library->symbol(c.symbol);
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error().library, c.library);
      EXPECT_EQ(found.error().symbol, c.symbol);
      text = platform::display_library_error(found.error());
    }
    EXPECT_TRUE(text.starts_with(c.want_start)) << text;
    // The loader's own words follow, naming what it could not find.
    EXPECT_GT(text.size(), c.want_start.size()) << text;
    EXPECT_NE(text.find(c.symbol.empty() ? c.library : c.symbol, c.want_start.size()), std::string::npos) << text;
  }
}

}  // namespace
