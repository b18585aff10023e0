// Whether the desktop prefers dark, when no portal answers: the desktop's own GSettings key, read
// from a private schema and key file so the machine's settings play no part.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testing/child_process.h"
#include "ui/theme/desktop_settings.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class EnvFor {
 public:
  EnvFor(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvFor() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  EnvFor(const EnvFor&) = delete;
  EnvFor& operator=(const EnvFor&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopDark, WithoutAPortalTheDesktopsColourSchemeDecides) {
  if (!fs::exists("/usr/bin/glib-compile-schemas")) GTEST_SKIP() << "no glib-compile-schemas";
  const fixture::TempFolder dir("zd-dark");
  const fs::path schemas = dir.path() / "schemas";
  const fs::path keyfile_folder = dir.path() / "config" / "glib-2.0" / "settings";
  fs::create_directories(schemas);
  fs::create_directories(keyfile_folder);
  fixture::write_text_file(schemas / "zd-test-interface.gschema.xml",
                           "<schemalist><schema id=\"org.gnome.desktop.interface\" path=\"/org/gnome/desktop/interface/\">"
                           "<key name=\"color-scheme\" type=\"s\"><default>'default'</default></key>"
                           "</schema></schemalist>\n");
  ASSERT_EQ(fixture::run_child({"/usr/bin/glib-compile-schemas", schemas.string()}, dir.path() / "compile.log", ""), 0);
  fixture::write_text_file(keyfile_folder / "keyfile",
                           "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n");
  // No session bus, so no portal; GSettings reads only the files above. Both are read once per
  // process, so this one case is all this process can check.
  const EnvFor bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  const EnvFor schema_dir("GSETTINGS_SCHEMA_DIR", schemas.string());
  const EnvFor backend("GSETTINGS_BACKEND", "keyfile");
  const EnvFor config("XDG_CONFIG_HOME", (dir.path() / "config").string());
  EXPECT_EQ(desktop::prefers_dark(), std::optional<bool>(true));
}

}  // namespace
