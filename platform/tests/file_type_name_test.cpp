// The desktop's type names from the shared MIME database.
#include <gtest/gtest.h>

#include "platform/file_type_name.h"

namespace {

// The wording of a name depends on the system, so it is only checked to be non-empty. An unknown
// extension and an unknown bare name both give nullopt, not an empty text.
TEST(FileTypeName, KnownExtensionsHaveANameOthersNone) {
  const auto pdf = platform::file_type_name("report.pdf");
  ASSERT_TRUE(pdf) << "the shared MIME database knows PDF files";
  EXPECT_FALSE(pdf->empty());
  EXPECT_EQ(platform::file_type_name("REPORT.PDF"), pdf) << "the extension in capitals";
  EXPECT_TRUE(platform::file_type_name("README")) << "a name the database knows whole";
  EXPECT_EQ(platform::file_type_name("notes-0417"), std::nullopt);
  EXPECT_EQ(platform::file_type_name("data.zzq9"), std::nullopt);
}

}  // namespace
