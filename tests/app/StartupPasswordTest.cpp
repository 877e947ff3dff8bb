// The startup lock's password rules, and "quorvex --set-password".
#include <crypt.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "app/model/StartupPassword.h"
#include "app/shell/SetPassword.h"

namespace qv::app {
namespace {

std::string Xor(std::string text) {
  for (char& c : text) c = static_cast<char>(c ^ 0x4C);
  return text;
}

std::string Sha512(const std::string& password) {
  return crypt(password.c_str(), "$6$quorvexsalt$");
}

TEST(StartupPassword, WhatOpensTheLock) {
  const std::string yescrypt = HashPassword("秘密 pass");
  ASSERT_EQ(yescrypt.rfind("$y$", 0), 0u) << yescrypt;
  const struct {
    const char* typed;
    std::string stored;
    bool opens;
  } cases[] = {
      {"", "", true},  // a lock with an empty value
      {"x", "", false},
      {"abc123", Xor("abc123"), true},  // the legacy XOR value
      {"abc124", Xor("abc123"), false},
      {"abc12", Xor("abc123"), false},
      {"秘密 pass", yescrypt, true},  // a yescrypt hash
      {"秘密 pas", yescrypt, false},
      {"hunter2", Sha512("hunter2"), true},  // a SHA-512 hash
      {"hunter3", Sha512("hunter2"), false},
      {"qmvqmv", Xor("other"), false},  // the old master password is no way in
      {"qmvqmv", yescrypt, false},
      {"qmvqmv", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.stored);
    EXPECT_EQ(PasswordMatches(c.typed, c.stored), c.opens);
  }
  // The XOR reading of a hash would let anyone who can read the file in.
  EXPECT_FALSE(PasswordMatches(Xor(yescrypt), yescrypt));
  EXPECT_FALSE(PasswordMatches(Xor(Sha512("a")), Sha512("a")));
}

class LockFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::ScratchDir();
    ::setenv("XDG_CONFIG_DIRS", (root_ + ":/etc/xdg").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_DIRS"); }
  std::string root_;
};

TEST_F(LockFolderTest, TheFolderComesFromTheEnvironment) {
  EXPECT_EQ(PasswordLockFolder(), root_ + "/quorvex/Check_PsP");
  ::unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(PasswordLockFolder(), "/etc/xdg/quorvex/Check_PsP");
}

TEST_F(LockFolderTest, SetPasswordWritesAHashThatOpensTheLock) {
  const std::string folder = PasswordLockFolder();
  EXPECT_FALSE(PasswordLockExists(folder));
  std::istringstream script("s3cret\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunSetPassword(script, false, out, err, folder), 0) << err.str();
  EXPECT_TRUE(PasswordLockExists(folder));
  const std::string stored = ReadStoredPassword(folder);
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  EXPECT_TRUE(PasswordMatches("s3cret", stored));
  EXPECT_FALSE(PasswordMatches("s3cret!", stored));

  // Two typings that differ, or an empty password, change nothing.
  std::istringstream differ("one\ntwo\n");
  EXPECT_EQ(RunSetPassword(differ, true, out, err, folder), 1);
  std::istringstream empty("\n");
  EXPECT_EQ(RunSetPassword(empty, false, out, err, folder), 1);
  EXPECT_EQ(ReadStoredPassword(folder), stored);
  // A folder that cannot be made: the reason, and the code 1.
  std::ofstream(root_ + "/file") << "x";
  std::istringstream again("s3cret\n");
  std::ostringstream err2;
  EXPECT_EQ(RunSetPassword(again, false, out, err2, root_ + "/file/lock"), 1);
  EXPECT_NE(err2.str().find("cannot create"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace qv::app
