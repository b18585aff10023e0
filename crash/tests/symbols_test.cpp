#include "crash/symbols.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(Symbols, NamesAndPaths) {
  EXPECT_EQ(crash::symbols::archive_name("0.5.2"), "ZaroDownload-0.5.2-symbols-linux-x64.zip");
  EXPECT_EQ(crash::symbols::symbols_path("/d", "0.5.2"), fs::path("/d/symbols/0.5.2"));
}

TEST(Symbols, PresentAtMostThreeLevelsDown) {
  struct Case {
    const char* name;
    const char* file;  // below the version folder; null for none
    bool want;
  };
  const Case cases[] = {
      {"no folder", nullptr, false},
      {"build-id layout", ".build-id/ab/cdef.debug", true},
      {"directly in the folder", "x.debug", true},
      {"three levels down", "a/b/c/x.debug", true},
      {"four levels down", "a/b/c/d/x.debug", false},
      {"a leading dot only", ".build-id/ab/.debug", false},
      {"case counts", "x.DEBUG", false},
      {"other files", "x.sym", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::TempFolder folder("zd-crash-sym");
    const fs::path& data = folder.path();
    if (c.file) {
      const fs::path file = crash::symbols::symbols_path(data, "1.0") / c.file;
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "x";
    }
    EXPECT_EQ(crash::symbols::symbols_present(data, "1.0"), c.want);
  }
}

}  // namespace
