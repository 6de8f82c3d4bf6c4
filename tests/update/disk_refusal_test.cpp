// The sentences and causes of refused writes.
#include "update/disk_refusal.h"

#include <gtest/gtest.h>

namespace {

using namespace vup;

// This is a substring test, so each row checks only the part of the message that carries its
// meaning, not the whole sentence.
bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Each kind of refusal maps to a code, a cause and a sentence. A held file gets code_in_use and no
// cause; each other kind gets code_write_failed. In the expected sentences the error number
// appears for every kind except held.
TEST(DiskRefusal, PlacementNamesTheCauseInsteadOfARunningGame) {
  const struct {
    WriteRefusal kind;
    int error;
    int code;
    Cause cause;
    const char* says;
  } cases[] = {
      {WriteRefusal::held, 32, code_in_use, Cause::none,
       "Data/Map.rk is in use. Close the game and run VelmoraUpdater again."},
      {WriteRefusal::read_only, 6009, code_write_failed, Cause::read_only,
       "cannot replace Data/Map.rk: it is read-only and could not be made writable (error 6009)"},
      {WriteRefusal::security_software, 225, code_write_failed, Cause::security_software,
       "security software removed or blocked Data/Map.rk (error 225)"},
      {WriteRefusal::no_rights, 13, code_write_failed, Cause::no_rights, "cannot be written with your rights"},
      {WriteRefusal::other, 87, code_write_failed, Cause::none, "cannot replace Data/Map.rk (error 87)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // The empty last argument leaves the sentence to placement_refused. The check after the loop
    // shows that a non-empty one for a held file becomes the whole message.
    const Outcome outcome = placement_refused("Data/Map.rk", c.error, c.kind, {});
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.cause, c.cause);
    EXPECT_TRUE(has(outcome.message, c.says)) << outcome.message;
  }
  EXPECT_EQ(placement_refused("VelmoraUpdater.exe", 32, WriteRefusal::held, "the launcher is held").message,
            "the launcher is held");
}

TEST(DiskRefusal, AFolderThePlayerCannotWriteNamesControlledFolderAccessOnlyWhenOn) {
  // With the fourth argument false, a no-rights refusal suggests a folder the player owns and does
  // not mention Controlled Folder Access. With it true, the message points the player at that
  // feature.
  const Outcome plain = create_refused("C:\\Program Files\\Velmora", 5, WriteRefusal::no_rights, false, "cannot create x");
  EXPECT_EQ(plain.code, code_write_failed);
  EXPECT_EQ(plain.cause, Cause::no_rights);
  EXPECT_TRUE(has(plain.message, "cannot write in C:\\Program Files\\Velmora: this folder cannot be written with "
                                 "your rights (error 5)"));
  EXPECT_TRUE(has(plain.message, "a folder you own (for example C:\\Games)"));
  EXPECT_FALSE(has(plain.message, "Controlled Folder Access"));

  const Outcome blocked = create_refused("C:\\Users\\p\\Documents\\Velmora", 5, WriteRefusal::no_rights, true, "x");
  EXPECT_TRUE(has(blocked.message, "Controlled Folder Access is on and may be blocking VelmoraUpdater"));
  EXPECT_TRUE(has(blocked.message, "Allow an app through Controlled folder access"));

  // For a refusal of kind other, the passed sentence is used with only the error number appended,
  // and there is no cause even when the flag is on.
  const Outcome other = create_refused("D:\\Games", 3, WriteRefusal::other, true, "cannot create D:\\Games\\a.vup-part");
  EXPECT_EQ(other.message, "cannot create D:\\Games\\a.vup-part (error 3)");
  EXPECT_EQ(other.cause, Cause::none);
}

TEST(DiskRefusal, AFailedWriteKeepsTheSystemsErrorNumber) {
  // write_refused takes no sentence of its own. Both disk_full and other keep the error number,
  // and the flag adds the Controlled Folder Access hint even to a full-disk message.
  EXPECT_EQ(write_refused("Data/Map.rk", 28, WriteRefusal::disk_full, false).message,
            "cannot write Data/Map.rk: the disk is full (error 28)");
  EXPECT_TRUE(has(write_refused("Data/Map.rk", 112, WriteRefusal::disk_full, true).message, "Controlled Folder Access"));
  EXPECT_EQ(write_refused("Data/Map.rk", 5, WriteRefusal::other, false).message,
            "cannot write Data/Map.rk to the disk (error 5)");
  // An error of 0 still yields the security_software cause, and the sentence says the file
  // vanished right after its check.
  const Outcome gone = removed_by_security_software("Data/Map.rk", 0);
  EXPECT_EQ(gone.cause, Cause::security_software);
  EXPECT_TRUE(has(gone.message, "security software removed or blocked Data/Map.rk right after it was checked."));
}

}  // namespace
