#include "crash/wiring.h"

#include "core/version.h"
#include "tools/self_update/install_kind.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The session record names how this copy was installed, as the detector sees it (this test program
// sits in a build folder: "Built from source").
TEST(CrashSession, NamesTheDetectedInstallKind) {
  const auto session = crash::make_session("de", true);
  EXPECT_EQ(session.install, tools::install_kind_text(tools::detect_install_kind(tools::this_process_facts())));
  EXPECT_EQ(session.install, "Built from source");
  EXPECT_EQ(session.language, "de");
  EXPECT_TRUE(session.dark);
  EXPECT_EQ(session.pid, static_cast<std::uint32_t>(::getpid()));
  EXPECT_FALSE(session.exe.empty());
}

// The report names the version the program prints and the revision it was built from, the same
// texts as the start's log line and the about box.
TEST(CrashSession, NamesTheProgramsVersionAndRevision) {
  const auto session = crash::make_session("system", false);
  EXPECT_EQ(session.version, build::kVersion);
  EXPECT_EQ(session.commit, ZD_SOURCE_REVISION);
  EXPECT_NE(session.commit, "unknown") << "this build was configured in a git checkout";
}
