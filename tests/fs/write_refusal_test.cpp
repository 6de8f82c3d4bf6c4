// Why a write was refused, decided from the system's numbers and attributes, for
// both systems on every build.
#include "fs/write_refusal.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using vup::WriteRefusal;

TEST(WriteRefusal, AccessDeniedOnAReadOnlyFileIsNotAHeldFile) {
  const struct {
    int error;
    std::optional<std::uint32_t> attributes;
    int refined;
    WriteRefusal kind;
  } cases[] = {
      {5, 0x20, 5, WriteRefusal::held},            // a scanner holds a plain file
      {5, 0x21, 6009, WriteRefusal::read_only},    // archive + read-only
      {5, 0x01, 6009, WriteRefusal::read_only},
      {5, std::nullopt, 5, WriteRefusal::held},    // gone by now: nothing says read-only
      {32, 0x01, 32, WriteRefusal::held},          // a sharing violation is a held file whatever else
      {225, 0x20, 225, WriteRefusal::security_software},
      {226, std::nullopt, 226, WriteRefusal::security_software},
      {112, 0x20, 112, WriteRefusal::disk_full},
      {2, 0x01, 2, WriteRefusal::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const int refined = vup::refine_access_denied(c.error, c.attributes);
    EXPECT_EQ(refined, c.refined);
    EXPECT_EQ(vup::classify_windows_error(refined), c.kind);
  }
}

TEST(WriteRefusal, AccessDeniedOnANewFileIsTheFolder) {
  EXPECT_EQ(vup::classify_windows_create_error(5), WriteRefusal::no_rights);
  EXPECT_EQ(vup::classify_windows_create_error(32), WriteRefusal::held);
  EXPECT_EQ(vup::classify_windows_create_error(225), WriteRefusal::security_software);
  EXPECT_EQ(vup::classify_windows_create_error(112), WriteRefusal::disk_full);
  EXPECT_EQ(vup::classify_windows_create_error(3), WriteRefusal::other);
}

TEST(WriteRefusal, PosixNeverWaitsForAHeldFile) {
  EXPECT_EQ(vup::classify_posix_error(EACCES), WriteRefusal::no_rights);
  EXPECT_EQ(vup::classify_posix_error(EPERM), WriteRefusal::no_rights);
  EXPECT_EQ(vup::classify_posix_error(EROFS), WriteRefusal::no_rights);
  EXPECT_EQ(vup::classify_posix_error(ENOSPC), WriteRefusal::disk_full);
  EXPECT_EQ(vup::classify_posix_error(EBUSY), WriteRefusal::other);
  EXPECT_EQ(vup::classify_posix_create_error(EACCES), WriteRefusal::no_rights);
}

}  // namespace
