// Which reparse points count as links: the tags as the find data gives them.
#include "fs/reparse_point.h"

#include <gtest/gtest.h>

namespace {

using vup::EntryNature;

TEST(ReparsePoint, OnlyNameSurrogatesAreLinks) {
  constexpr std::uint32_t file = 0x20;           // archive
  constexpr std::uint32_t folder = 0x10;
  constexpr std::uint32_t reparse = 0x400;
  const struct {
    const char* name;
    std::uint32_t attributes;
    std::uint32_t tag;
    EntryNature nature;
  } cases[] = {
      {"symbolic link to a file", file | reparse, 0xA000000C, EntryNature::link},
      {"symbolic link to a folder", folder | reparse, 0xA000000C, EntryNature::link},
      {"junction", folder | reparse, 0xA0000003, EntryNature::link},
      {"WSL symbolic link", file | reparse, 0xA000001D, EntryNature::link},
      {"global reparse (name surrogate)", folder | reparse, 0xA0000019, EntryNature::link},
      {"compact /EXE (WOF)", file | reparse, 0x80000017, EntryNature::file},
      {"OneDrive cloud file", file | reparse, 0x9000001A, EntryNature::file},
      {"OneDrive cloud folder", folder | reparse, 0x9000101A, EntryNature::folder},
      {"cloud tag F", file | reparse, 0x9000F01A, EntryNature::file},
      {"deduplicated file", file | reparse, 0x80000013, EntryNature::file},
      {"projected file system folder", folder | reparse, 0x9000001C, EntryNature::folder},
      {"app execution alias", file | reparse, 0x8000001B, EntryNature::file},
      {"plain file", file, 0, EntryNature::file},
      {"plain folder", folder, 0, EntryNature::folder},
      {"stale tag on no reparse point", folder, 0xA0000003, EntryNature::folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vup::entry_nature(c.attributes, c.tag), c.nature);
  }
}

}  // namespace
