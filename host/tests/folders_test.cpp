/*
 * Checks that Folders::from_environment builds the config, data and cache folders from the XDG
 * base-directory variables, adding app.quillory to each. ScopedEnv changes one variable for the
 * length of a scope.
 */
#include "app/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace quillory;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // The old value is saved before the change so the destructor can restore it. A null value unsets
  // the variable. Only the pointer to the name is kept, so the name must outlive the object, as
  // string literals do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // A variable that did not exist before is unset again rather than left empty.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FoldersTest, FollowTheBaseDirectoriesWithHomeDefaults) {
  {
    // The inner block restores these three variables before the second half sets HOME and its own
    // values.
    ScopedEnv config("XDG_CONFIG_HOME", "/x/config"), data("XDG_DATA_HOME", "/x/data"),
        cache("XDG_CACHE_HOME", "/x/cache");
    Folders f = Folders::from_environment();
    EXPECT_EQ(f.config, "/x/config/app.quillory");
    EXPECT_EQ(f.data, "/x/data/app.quillory");
    EXPECT_EQ(f.cache, "/x/cache/app.quillory");
  }
  // Unset or relative values fall back to the defaults under $HOME.
  ScopedEnv home("HOME", "/home/u"), config("XDG_CONFIG_HOME", nullptr),
      data("XDG_DATA_HOME", "relative"), cache("XDG_CACHE_HOME", "");
  Folders f = Folders::from_environment();
  EXPECT_EQ(f.config, "/home/u/.config/app.quillory");
  EXPECT_EQ(f.data, "/home/u/.local/share/app.quillory");
  EXPECT_EQ(f.cache, "/home/u/.cache/app.quillory");
}

}  // namespace
