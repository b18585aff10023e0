#include "core/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Only a regular file within the limit is read; a FIFO is refused without waiting for a writer, a
// device behind a link without reading it, a file past the limit without keeping it.
TEST(BoundedFile, OnlyARegularFileWithinTheLimitIsRead) {
  const fs::path folder = fs::temp_directory_path() / ("zd-bounded-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "small") << "hello";
  std::ofstream(folder / "big") << std::string(4097, 'x');
  std::ofstream(folder / "edge") << std::string(4096, 'x');
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "zero");
  fs::create_directory(folder / "folder");
  struct Case {
    const char* name;
    std::string want;  // the bytes, or the reason after "<path>: "
    bool read;
  };
  for (const Case& c : {Case{"small", "hello", true}, Case{"edge", std::string(4096, 'x'), true},
                        Case{"big", "larger than 4 KiB, too large for a test", false},
                        Case{"fifo", "not a regular file", false}, Case{"zero", "not a regular file", false},
                        Case{"folder", "not a regular file", false}, Case{"missing", "No such file or directory", false}}) {
    SCOPED_TRACE(c.name);
    const auto got = files::read_bounded_file(folder / c.name, 4096, "a test");
    ASSERT_EQ(got.has_value(), c.read);
    if (c.read) EXPECT_EQ(*got, c.want);
    else EXPECT_EQ(got.error(), (folder / c.name).string() + ": " + c.want);
  }
  EXPECT_EQ(files::read_bounded_file(folder / "big", 64u << 20, "a test").value().size(), 4097u);
  fs::remove_all(folder);
}

}  // namespace
