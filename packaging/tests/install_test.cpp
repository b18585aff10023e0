// The install step and the .deb: a staged install holds exactly the files it names, the launcher
// entry passes desktop-file-validate, the manifests name the installed host; a direct install makes
// the program the desktop's handler of magnet links and .torrent files in its prefix, and the
// uninstall step leaves the prefix as it was; the .deb lists the same files, installs into a
// throw-away root with dpkg, and its program runs and is recognised as installed from the .deb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ipc/browser_table.h"
#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "tools/self_update/install_kind.h"

namespace {

namespace fs = std::filesystem;

// An install from the build writes the build's one install_manifest.txt (and a package is made
// from the same tree): the tests that install take turns, ctest running them side by side.
class InstallTurn {
 public:
  InstallTurn() : fd_(::open((fs::path(ZD_BUILD_DIR) / "install-tests.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~InstallTurn() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  InstallTurn(const InstallTurn&) = delete;
  InstallTurn& operator=(const InstallTurn&) = delete;

 private:
  int fd_;
};

// What the install step puts under the prefix /usr, relative to the root.
const std::set<std::string> kInstalled = {
    "etc/chromium/native-messaging-hosts/com.zarodownload.host.json",
    "etc/opt/chrome/native-messaging-hosts/com.zarodownload.host.json",
    "etc/opt/edge/native-messaging-hosts/com.zarodownload.host.json",
    "usr/bin/zarodownload",
    "usr/bin/zarodownload-app",
    "usr/bin/zarodownload-front",
    "usr/bin/zarodownload-torrent",
    "usr/bin/zarodownload-service",
    "usr/bin/zarodownload-cli",
    "usr/bin/zarodownload-mcp",
    "usr/bin/zarodownload-nmhost",
    "usr/lib/mozilla/native-messaging-hosts/com.zarodownload.host.json",
    "usr/share/applications/zarodownload.desktop",
    "usr/share/icons/hicolor/16x16/apps/zarodownload.png",
    "usr/share/icons/hicolor/24x24/apps/zarodownload.png",
    "usr/share/icons/hicolor/32x32/apps/zarodownload.png",
    "usr/share/icons/hicolor/48x48/apps/zarodownload.png",
    "usr/share/icons/hicolor/64x64/apps/zarodownload.png",
    "usr/share/icons/hicolor/128x128/apps/zarodownload.png",
    "usr/share/icons/hicolor/256x256/apps/zarodownload.png",
    "usr/share/icons/hicolor/scalable/apps/zarodownload.svg",
};

struct Ran {
  int status = -1;
  std::string output;
};

Ran run(std::vector<std::string> args, const fs::path& scratch) {
  if (auto found = fixture::find_program({}, args.front())) args.front() = found->string();
  const fs::path output = scratch / "output";
  Ran ran;
  ran.status = fixture::run_child(std::move(args), output, "");
  ran.output = fixture::read_text_file(output);
  return ran;
}

// Files and folders, folders with a trailing '/'.
std::set<std::string> entries_below(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    out.insert(entry.path().lexically_relative(root).string() + (entry.is_directory() ? "/" : ""));
  }
  return out;
}

std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) out.insert(entry.path().lexically_relative(root).string());
  }
  return out;
}

TEST(Install, StagedInstallHoldsTheNamedFiles) {
  const InstallTurn turn;
  const fixture::TempFolder scratch("install-scratch");
  const fixture::TempFolder stage("install-stage");
  {
    const fixture::ScopedEnv destdir("DESTDIR", stage.path().string());
    const auto installed = run({ZD_CMAKE, "--install", ZD_BUILD_DIR, "--prefix", "/usr"}, scratch.path());
    ASSERT_EQ(installed.status, 0) << installed.output;
  }
  EXPECT_EQ(files_below(stage.path()), kInstalled);

  const auto valid =
      run({"desktop-file-validate", (stage.path() / "usr/share/applications/zarodownload.desktop").string()}, scratch.path());
  EXPECT_EQ(valid.status, 0) << valid.output;
  EXPECT_EQ(valid.output, "");
  // A desktop's menu in another language shows the entry's texts in it.
  const std::string entry = fixture::read_text_file(stage.path() / "usr/share/applications/zarodownload.desktop");
  for (const std::string_view line : {"GenericName[ru]=Менеджер загрузок\n", "Comment[ar]=تنزيل الملفات والتورنتات والفيديوهات\n",
                                      "GenericName[pt_BR]=Gerenciador de downloads\n", "GenericName[zh_TW]=下載管理員\n",
                                      "GenericName=Download Manager\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line << " in\n" << entry;
  }
  // Each PNG of the icon is as large as its folder says (the header's width and height).
  for (const auto& name : kInstalled) {
    if (!name.ends_with(".png")) continue;
    SCOPED_TRACE(name);
    const std::string png = fixture::read_text_file(stage.path() / name);
    ASSERT_GT(png.size(), 24u);
    const auto be32 = [&](std::size_t at) {
      return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
             (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    const std::string folder = fs::path(name).parent_path().parent_path().filename().string();
    const std::string size = std::to_string(be32(16));
    EXPECT_EQ(folder, size + "x" + std::to_string(be32(20)));
  }
  for (const auto& name : kInstalled) {
    if (!name.ends_with(".json")) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(browsers::manifest_host_path(stage.path() / name), fs::path("/usr/bin/zarodownload-nmhost"));
  }
}

// Into a prefix that already holds another program's launcher and the MIME cache: the desktop's
// look-up (xdg-mime, reading the prefix's cache in a private home) names the program for both
// types; uninstalling removes every file and folder the install made, and the cache no longer
// names the program.
TEST(Install, ADirectInstallRegistersTheTypesAndUninstallingLeavesThePrefixAsItWas) {
  const InstallTurn turn;
  const fixture::TempFolder scratch("direct-scratch");
  const fixture::TempFolder prefix("direct-prefix");
  const fs::path launchers = prefix.path() / "share/applications";
  fs::create_directories(launchers);
  fixture::write_text_file(launchers / "other.desktop",
                           "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=text/plain;\n");
  ASSERT_EQ(run({"update-desktop-database", "-q", launchers.string()}, scratch.path()).status, 0);
  const auto before = entries_below(prefix.path());
  const std::string cache_before = fixture::read_text_file(launchers / "mimeinfo.cache");

  const fixture::ScopedEnv home("HOME", (scratch.path() / "home").string());
  const fixture::ScopedEnv data_home("XDG_DATA_HOME", (scratch.path() / "home/data").string());
  const fixture::ScopedEnv config_home("XDG_CONFIG_HOME", (scratch.path() / "home/config").string());
  const fixture::ScopedEnv data_dirs("XDG_DATA_DIRS", (prefix.path() / "share").string());
  const fixture::ScopedEnv config_dirs("XDG_CONFIG_DIRS", (scratch.path() / "no-config").string());
  const fixture::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "");
  const auto query = [&](const char* type) {
    auto answer = run({"xdg-mime", "query", "default", type}, scratch.path()).output;
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  };

  const auto installed = run({ZD_CMAKE, "--install", ZD_BUILD_DIR, "--prefix", prefix.path().string()}, scratch.path());
  ASSERT_EQ(installed.status, 0) << installed.output;
  const fs::path manifest = scratch.path() / "install_manifest.txt";
  fs::copy_file(fs::path(ZD_BUILD_DIR) / "install_manifest.txt", manifest);
  ASSERT_NE(fixture::read_text_file(manifest).find(prefix.path().string() + "/bin/zarodownload\n"), std::string::npos);
  EXPECT_EQ(query("x-scheme-handler/magnet"), "zarodownload.desktop");
  EXPECT_EQ(query("application/x-bittorrent"), "zarodownload.desktop");
  EXPECT_TRUE(fs::exists(prefix.path() / "lib/mozilla/native-messaging-hosts/com.zarodownload.host.json"));

  const auto removed = run({ZD_CMAKE, "-DZD_MANIFEST=" + manifest.string(), "-P", ZD_UNINSTALL_SCRIPT}, scratch.path());
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(entries_below(prefix.path()), before);
  EXPECT_EQ(fixture::read_text_file(launchers / "mimeinfo.cache"), cache_before);
  EXPECT_EQ(query("x-scheme-handler/magnet"), "");
}

// An install that fails on its way (a file where the programs' folder or a browser's manifest
// folder must go) says where, and leaves no staging folder of its manifests in the build.
TEST(Install, AFailedInstallLeavesNoStagingFolderBehind) {
  const InstallTurn turn;
  const fixture::TempFolder scratch("failed-scratch");
  const auto staging_left = [] {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(ZD_BUILD_DIR) / "packaging"))
      if (entry.path().filename().string().starts_with("manifests")) left.push_back(entry.path().string());
    return left;
  };
  ASSERT_EQ(staging_left(), std::vector<std::string>{});
  for (const char* blocked : {"bin", "lib/mozilla/native-messaging-hosts"}) {
    SCOPED_TRACE(blocked);
    const fixture::TempFolder prefix("failed-prefix");
    fs::create_directories((prefix.path() / blocked).parent_path());
    fixture::write_text_file(prefix.path() / blocked, "not a folder");
    const auto installed = run({ZD_CMAKE, "--install", ZD_BUILD_DIR, "--prefix", prefix.path().string()}, scratch.path());
    EXPECT_NE(installed.status, 0) << installed.output;
    EXPECT_NE(installed.output.find((prefix.path() / blocked).string()), std::string::npos) << installed.output;
    EXPECT_EQ(staging_left(), std::vector<std::string>{});
  }
}

TEST(Install, DebListsTheSameFilesAndInstallsIntoAThrowAwayRoot) {
  const InstallTurn turn;
  const fixture::TempFolder scratch("deb-scratch");
  const fixture::TempFolder out("deb-out");
  const auto made = run({ZD_CPACK, "-G", "DEB", "-B", out.path().string(), "--config",
                         std::string(ZD_BUILD_DIR) + "/CPackConfig.cmake"},
                        scratch.path());
  ASSERT_EQ(made.status, 0) << made.output;
  const fs::path deb = out.path() / ("ZaroDownload-" + std::string(ZD_VERSION) + "-linux-x86_64.deb");
  ASSERT_TRUE(fs::exists(deb)) << made.output;

  // "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/zarodownload": the last word, files only.
  const auto listed = run({"dpkg-deb", "-c", deb.string()}, scratch.path());
  ASSERT_EQ(listed.status, 0) << listed.output;
  std::set<std::string> files;
  for (std::size_t at = 0; at < listed.output.size();) {
    auto end = listed.output.find('\n', at);
    if (end == std::string::npos) end = listed.output.size();
    const std::string line = listed.output.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line.front() == 'd') continue;
    files.insert(line.substr(line.rfind(" ./") + 3));
  }
  EXPECT_EQ(files, kInstalled);
  const auto conffiles = run({"dpkg-deb", "-I", deb.string(), "conffiles"}, scratch.path());
  EXPECT_EQ(conffiles.output,
            "/etc/opt/chrome/native-messaging-hosts/com.zarodownload.host.json\n"
            "/etc/chromium/native-messaging-hosts/com.zarodownload.host.json\n"
            "/etc/opt/edge/native-messaging-hosts/com.zarodownload.host.json\n");

  // dpkg into a root of its own, then the installed program runs from there.
  const fixture::TempFolder root("deb-root");
  fs::create_directories(root.path() / "var/lib/dpkg/info");
  fs::create_directories(root.path() / "var/lib/dpkg/updates");
  fixture::write_text_file(root.path() / "var/lib/dpkg/status", "");
  const auto installed = run({"dpkg", "--root=" + root.path().string(), "--log=/dev/null", "--force-depends",
                              "--force-not-root", "--force-script-chrootless", "-i", deb.string()},
                             scratch.path());
  ASSERT_EQ(installed.status, 0) << installed.output;
  const auto version = run({(root.path() / "usr/bin/zarodownload").string(), "--version"}, scratch.path());
  EXPECT_EQ(version.status, 0) << version.output;
  EXPECT_EQ(version.output, "zarodownload " + std::string(ZD_VERSION) + "\n");

  // The program, seen at its installed path, knows it came from the .deb.
  tools::InstallFacts facts;
  facts.program = "/usr/bin/zarodownload-app";
  facts.dpkg_info = root.path() / "var/lib/dpkg/info";
  EXPECT_EQ(tools::detect_install_kind(facts), tools::InstallKind::Deb);
}

}  // namespace
