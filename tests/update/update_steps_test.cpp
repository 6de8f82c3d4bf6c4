// Steps of the update run that need no server.
#include "update/update_steps.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/constants.h"
#include "fs/game_folder.h"
#include "fs/game_path.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace vup;
using quillfen::updater::FileEntry;
using quillfen::updater::StateRecord;
using quillfen::updater::UpdateState;

// A 64-character hash text, used for every entry and record in these tests.
const std::string hash_a(64, 'a');

// Pads the number with zeros to five digits, so string order equals numeric order. For example,
// ("Data/F", 42, ".rk") gives Data/F00042.rk. It expects i below 100000.
std::string numbered(const char* prefix, int i, const char* suffix) {
  std::string number = std::to_string(i);
  number.insert(0, 5 - number.size(), '0');
  return prefix + number + suffix;
}

// A manifest of the most files there can be, each with its record, and records of
// files that left the game and could not be removed: what the run writes, the
// next run must read.
TEST(KeepStateRecords, TheStateWrittenIsOneTheNextRunReads) {
  // Counts of departed records to keep, checked against whatever cap max_kept_state_records sets.
  for (const int departed : {1, 5000, 7000}) {
    SCOPED_TRACE(std::to_string(departed) + " records kept");
    std::vector<FileEntry> entries;
    UpdateState state;
    for (int i = 0; i < 5000; ++i) {
      entries.push_back({numbered("Data/F", i, ".rk"), 1, hash_a, false});
      // Records are keyed by the lower-case form of each manifest path, so Data/F00000.rk is found
      // under data/f00000.rk.
      state.files[numbered("data/f", i, ".rk")] = {1, 2, hash_a};
    }
    // notes.txt is in neither the manifest nor the kept records, so keep_state_records drops it.
    state.files["notes.txt"] = {1, 2, hash_a};  // left the game: forgotten
    KeptRecords kept;
    for (int i = 0; i < departed; ++i) kept.emplace_back(numbered("old/", i, ".dll"), StateRecord{1, 2, hash_a});
    // A kept record under a manifest key must not overwrite the record already there, so the size
    // stays 1, not 7.
    kept.emplace_back("data/f00000.rk", StateRecord{7, 7, hash_a});  // a manifest record stays as it is

    EXPECT_TRUE(keep_state_records(state, ManifestKeys(entries), kept));
    // There are 5000 manifest records plus the kept ones up to the cap. The check on old/00000.dll
    // shows that the cap keeps the first records in key order.
    const std::size_t expected_kept = std::min<std::size_t>(departed, max_kept_state_records);
    EXPECT_EQ(state.files.size(), 5000 + expected_kept);
    EXPECT_EQ(state.files.count("notes.txt"), 0u);
    EXPECT_EQ(state.files.at("data/f00000.rk").size, 1u);
    EXPECT_EQ(state.files.count("old/00000.dll"), 1u) << "the first in key order are kept";

    UpdateState next;
    // Round-trips the state through serialize and parse, so a state of this size must stay within
    // what the parser accepts.
    ASSERT_TRUE(quillfen::updater::parse_update_state(quillfen::updater::serialize_update_state(state), next));
    EXPECT_EQ(next.files.size(), state.files.size());
  }
}

// A large manifest: every entry gets its own local path and status, and a
// refusal names the first refused entry in manifest order.
TEST(MapPaths, ReportsTheFirstRefusalInManifestOrder) {
  test::TempFolder game;
  game.write("Blocked", "a file where a folder belongs");
  game.write("d/f00007.rk", "present");
  // Builds 3000 entries d/f00000.rk to d/f02999.rk and moves the listed indexes under Blocked/,
  // where a file sits in place of a folder.
  const auto manifest = [](std::initializer_list<int> blocked) {
    UpdatedFolder folder;
    for (int i = 0; i < 3000; ++i) folder.entries.push_back({numbered("d/f", i, ".rk"), 7, hash_a, false});
    for (const int i : blocked) folder.entries[static_cast<std::size_t>(i)].path = numbered("Blocked/f", i, ".rk");
    return folder;
  };
  const struct {
    std::initializer_list<int> blocked;
    std::string refused;
  } cases[] = {
      {{}, ""},
      {{2500}, "Blocked/f02500.rk"},
      {{10, 2500}, "Blocked/f00010.rk"},
      {{1499, 1500}, "Blocked/f01499.rk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    UpdatedFolder folder = manifest(c.blocked);
    test::RecordingView view;
    Reporter reporter(view);
    std::vector<std::optional<FileStat>> found;
    // map_paths fills local_paths and found with one slot per entry, in entry order.
    const Outcome outcome = map_paths(reporter, game.native(), folder, found);
    if (c.refused.empty()) {
      ASSERT_EQ(outcome.code, code_success) << outcome.message;
      ASSERT_EQ(folder.local_paths.size(), 3000u);
      ASSERT_EQ(found.size(), 3000u);
      // Each local path is long_folder_path of the game folder plus the part below it, so it
      // carries the long form where the platform has one.
      const PathString below = (game / "d/f02999.rk").native().substr(game.native().size());
      EXPECT_EQ(folder.local_paths[2999], long_folder_path(game.native()) + below);
      // found holds the stat of what is on disk: d/f00007.rk has the 7 bytes of "present", and
      // d/f02999.rk is absent.
      EXPECT_EQ(found[7]->size, 7u);
      EXPECT_FALSE(found[2999].has_value());
    } else {
      EXPECT_EQ(outcome.code, code_unsafe_location);
      // rfind at position 0 tests that the message starts with this text.
      EXPECT_EQ(outcome.message.rfind("unsafe file location for " + c.refused + ": ", 0), 0u) << outcome.message;
    }
  }
}

// Release A installed what stands where release B puts a file or a folder.
TEST(MapPaths, ClearsWhatAnOlderReleaseLeftInTheWay) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> disk;  // path, content
    std::vector<const char*> recorded;                       // unchanged since installed
    const char* changed;                                     // recorded, but changed since
    const char* new_path;
    const char* refusal;  // empty: cleared
    std::vector<const char*> gone;
  } cases[] = {
      {"file to folder", {{"Data/Sky.rk", "sky"}, {"Data/Sea.rk", "sea"}}, {"Data/Sky.rk", "Data/Sea.rk"}, nullptr,
       "Data/Sky.rk/part1.rk", "", {"Data/Sky.rk"}},
      {"folder to file", {{"Music/Theme.rk", "t"}, {"Music/Extra/Loop.rk", "l"}},
       {"Music/Theme.rk", "Music/Extra/Loop.rk"}, nullptr, "Music", "", {"Music"}},
      {"a player's file", {{"Music/Theme.rk", "t"}, {"Music/mine.txt", "m"}}, {"Music/Theme.rk"}, nullptr, "Music",
       " is a folder where a file belongs, and Music/mine.txt in it is not a file the updater installed. Move it "
       "away, then run VelmoraUpdater again",
       {}},
      {"a changed file", {{"Data/Sky.rk", "sky"}}, {}, "Data/Sky.rk", "Data/Sky.rk/part1.rk",
       " is a file where a folder belongs. Move it away, then run VelmoraUpdater again", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder game;
    for (const auto& [path, content] : c.disk) game.write(path, content);
    UpdatedFolder folder;
    folder.entries.push_back({"Data/Sea.rk", 3, hash_a, false});
    folder.entries.push_back({c.new_path, 3, hash_a, false});
    for (const char* path : c.recorded) {
      const std::optional<FileStat> stat = file_stat((game / path).native());
      ASSERT_TRUE(stat);
      // A record with the file's current size and time marks the file as unchanged since it was
      // installed, which lets map_paths clear it away.
      folder.state.files[fold_game_path(path)] = StateRecord{stat->size, static_cast<std::int64_t>(stat->last_write), hash_a};
    }
    // Size 99 and time 1 do not match the 3-byte file, so it counts as changed and the run is
    // refused rather than deleting it.
    if (c.changed != nullptr) folder.state.files[fold_game_path(c.changed)] = StateRecord{99, 1, hash_a};
    test::RecordingView view;
    Reporter reporter(view);
    std::vector<std::optional<FileStat>> found;
    const Outcome outcome = map_paths(reporter, game.native(), folder, found);
    if (*c.refusal == '\0') {
      ASSERT_EQ(outcome.code, code_success) << outcome.message;
      for (const char* path : c.gone) EXPECT_FALSE(std::filesystem::exists(game / path)) << path;
      // After clearing, the new path's slot is empty because nothing stands there any more.
      EXPECT_FALSE(found[1].has_value());
      // Only the first case puts Data/Sea.rk on disk. It is a listed entry and must survive the
      // clearing of Data/Sky.rk.
      if (c.disk[1].first == std::string("Data/Sea.rk")) {
        EXPECT_EQ(game.read("Data/Sea.rk"), "sea") << "listed: kept";
      }
    } else {
      EXPECT_EQ(outcome.code, code_unsafe_location);
      EXPECT_NE(outcome.message.find(c.refusal), std::string::npos) << outcome.message;
      // A refusal leaves every file as it was.
      for (const auto& [path, content] : c.disk) EXPECT_EQ(game.read(path), content) << path;
    }
  }
}

// Release A installed data/map.rk, release B lists Data/map.rk as Data/Map.rk: one
// file under the new spelling, never two files, on a disk where case makes two names.
TEST(MapPaths, AFileWhoseNameChangedOnlyInCaseTakesTheNewSpelling) {
  // Two spellings of one name can only exist side by side where the file system tells names apart
  // by case.
  if (!case_sensitive_names) GTEST_SKIP() << "names ignore case here";
  test::TempFolder game;
  game.write("Data/map.rk", "map");
  game.write("Data/Other.RK", "other");
  UpdatedFolder folder;
  folder.entries.push_back({"Data/Map.rk", 3, hash_a, false});
  folder.entries.push_back({"Data/Other.rk", 5, hash_a, false});
  folder.entries.push_back({"Data/New.rk", 3, hash_a, false});
  test::RecordingView view;
  Reporter reporter(view);
  std::vector<std::optional<FileStat>> found;
  // map_paths renames data/map.rk to Map.rk and Other.RK to Other.rk, keeping their content, and
  // does not create New.rk. found holds stats for the first two entries only.
  ASSERT_EQ(map_paths(reporter, game.native(), folder, found).code, code_success);
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(game / "Data")) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Map.rk", "Other.rk"}));
  EXPECT_EQ(game.read("Data/Map.rk"), "map");
  ASSERT_TRUE(found[0] && found[1]);
  EXPECT_EQ(found[1]->size, 5u);
  EXPECT_FALSE(found[2]);
}

// A killed run left a partial download; the next run removes it even when the file
// itself needs nothing.
TEST(MapPaths, RemovesStaleDownloads) {
  test::TempFolder game;
  game.write("Data/Map.rk", "map");
  // There are three partial downloads: one for a listed file that is present, one for a listed
  // file not yet present, and one that belongs to no entry and must be kept.
  game.write("Data/Map.rk.vup-part", "ma");
  game.write("Data/New.rk.vup-part", "n");
  game.write("Data/Mine.txt.vup-part", "not an entry");
  UpdatedFolder folder;
  folder.entries.push_back({"Data/Map.rk", 3, hash_a, false});
  folder.entries.push_back({"Data/New.rk", 3, hash_a, false});
  test::RecordingView view;
  Reporter reporter(view);
  std::vector<std::optional<FileStat>> found;
  ASSERT_EQ(map_paths(reporter, game.native(), folder, found).code, code_success);
  EXPECT_FALSE(std::filesystem::exists(game / "Data/Map.rk.vup-part"));
  EXPECT_FALSE(std::filesystem::exists(game / "Data/New.rk.vup-part"));
  EXPECT_TRUE(std::filesystem::exists(game / "Data/Mine.txt.vup-part"));
  EXPECT_EQ(game.read("Data/Map.rk"), "map");
}

// A disk that loses at a power cut every removal whose folder was not flushed: a
// removed file waits in `stash` until its folder's flush, and crash() puts back
// what is still waiting. The state is durable once written.
class ForgetfulDisk {
 public:
  explicit ForgetfulDisk(const test::TempFolder& stash) : stash_(stash) {}

  // remove moves the file into the stash under a sequence number instead of deleting it. Unless
  // flush_error is set, flush_folder makes each pending removal in that folder final by forgetting
  // it. With flush_error set, it returns that error and keeps everything pending.
  RemovalSteps steps(int flush_error = 0) {
    RemovalSteps steps;
    steps.remove = [this](const PathString& file) {
      const std::filesystem::path kept = stash_.path() / std::to_string(pending_.size());
      std::filesystem::rename(file, kept);
      pending_.push_back({file, kept});
      return 0;
    };
    steps.flush_folder = [this, flush_error](const PathString& folder) {
      if (flush_error != 0) return flush_error;
      // Compares each file's parent with the flushed folder as paths, so only removals from
      // exactly that folder become final.
      std::erase_if(pending_, [&](const Pending& p) { return std::filesystem::path(p.file).parent_path() == folder; });
      return 0;
    };
    return steps;
  }
  // Moves each unflushed removal back, as a power cut would undo it.
  void crash() {
    for (const Pending& p : pending_) std::filesystem::rename(p.kept, p.file);
    pending_.clear();
  }

 private:
  struct Pending {
    PathString file;
    std::filesystem::path kept;
  };
  const test::TempFolder& stash_;
  std::vector<Pending> pending_;
};

// A power cut right after the state is written: every file the state forgot must
// be gone for good, or the next start finds an unknown file.
TEST(RemoveDepartedFiles, NoFileComesBackThatTheStateForgot) {
  // With an error of 5, every flush fails, so every removal can come back after the crash.
  for (const int flush_error : {0, 5}) {
    SCOPED_TRACE(flush_error);
    test::TempFolder game;
    test::TempFolder stash;
    game.write("bin/old.dll", "old");
    game.write("bin/older.dll", "older");
    game.write("Data/Gone.rk", "gone");
    game.write("Data/Map.rk", "map");
    UpdatedFolder folder;
    folder.entries.push_back({"Data/Map.rk", 3, hash_a, false});
    for (const char* path : {"bin/old.dll", "bin/older.dll", "Data/Gone.rk", "Data/Map.rk"}) {
      const std::optional<FileStat> stat = file_stat((game / path).native());
      ASSERT_TRUE(stat) << path;
      folder.state.files[fold_game_path(path)] = StateRecord{stat->size, static_cast<std::int64_t>(stat->last_write), hash_a};
    }
    const ManifestKeys keys(folder.entries);
    test::RecordingView view;
    Reporter reporter(view);
    ForgetfulDisk disk(stash);

    // The order is removal, then keeping the state, then the crash. When flushes fail,
    // remove_departed_files must return the records of the files it removed, so that the state
    // still knows each file that reappears.
    const KeptRecords kept = remove_departed_files(reporter, folder, keys, game.native(), false, disk.steps(flush_error));
    keep_state_records(folder.state, keys, kept);
    disk.crash();

    for (const char* path : {"bin/old.dll", "bin/older.dll", "Data/Gone.rk"}) {
      const bool on_disk = std::filesystem::exists(game / path);
      EXPECT_EQ(on_disk, folder.state.files.count(fold_game_path(path)) == 1) << path;
      EXPECT_EQ(on_disk, flush_error != 0) << path;
    }
    // A failed flush is only reported to the view as a note.
    EXPECT_EQ(view.has_line_starting("Note: could not make the removals in "), flush_error != 0);
  }
}

// FAT32 holds at most 4 GiB - 1 byte in a file; a manifest may list 4 GiB.
TEST(CheckFileSizes, RefusesBeforeDownloadingWhatTheFileSystemCannotHold) {
  // 4 GiB is one byte more than FAT32 holds. Edge.rk at 4 GiB - 1 passes, as the last check shows
  // once Movie.rk no longer needs writing.
  const std::uint64_t four_gib = 4294967296;
  UpdatedFolder folder;
  folder.entries.push_back({"Data/Small.rk", 10, hash_a, false});
  folder.entries.push_back({"Data/Movie.rk", four_gib, hash_a, false});
  folder.entries.push_back({"Data/Edge.rk", four_gib - 1, hash_a, false});
  CheckPlan plan;
  plan.status = {to_download, to_download, to_download};
  test::RecordingView view;
  Reporter reporter(view);
  // These are names of the FAT family as different platforms report them, and each one must refuse
  // the 4 GiB file.
  for (const char* fat : {"FAT32", "vfat", "fuse.fusefat", "FAT"}) {
    SCOPED_TRACE(fat);
    const Outcome refused = check_file_sizes(reporter, folder.entries, plan, fat);
    EXPECT_EQ(refused.code, code_write_failed);
    // 4294967296 bytes show as 4096.0 MB, so MB here means 1048576 bytes.
    EXPECT_EQ(refused.message.rfind("Data/Movie.rk (4096.0 MB) is larger than the " + std::string(fat) +
                                        " file system of this drive can hold in one file",
                                    0),
              0u)
        << refused.message;
  }
  // Other file systems, and an empty name, let the check pass.
  for (const char* roomy : {"NTFS", "exFAT", "ext4", ""}) {
    EXPECT_EQ(check_file_sizes(reporter, folder.entries, plan, roomy).code, code_success) << roomy;
  }
  // Only entries marked to_download are measured.
  plan.status[1] = up_to_date;  // already there: nothing to write
  EXPECT_EQ(check_file_sizes(reporter, folder.entries, plan, "FAT32").code, code_success);
}

TEST(FileSystemName, NamesTheFileSystemOfAFolder) {
  test::TempFolder folder;
  // This only asks that some name comes back for an existing folder.
  EXPECT_FALSE(file_system_name(long_folder_path(folder.native())).empty());
}

TEST(CheckFreeSpace, SaysWhenTheQueryFailed) {
  test::TempFolder folder;
  test::RecordingView view;
  Reporter reporter(view);
  CheckPlan plan;
  plan.download_count = 1;
  // One download of 1 MiB. The refusal text below says 65.0 MB are needed, so a margin of 64 MB is
  // added to the download size.
  plan.download_bytes = 1048576;

  EXPECT_EQ(check_free_space(reporter, folder.native(), plan).code, code_success);
  // A folder that does not exist makes the free-space query fail. That refuses with code_disk_full
  // and the system's error number, rather than passing.
  const Outcome failed = check_free_space(reporter, (folder / "missing").native(), plan);
  EXPECT_EQ(failed.code, code_disk_full);
  EXPECT_EQ(failed.message.rfind("cannot check the free disk space: 65.0 MB needed, but the free space of the drive "
                                 "could not be read (error ",
                                 0),
            0u)
      << failed.message;

  // With the largest download size, adding the margin would overflow. It saturates instead, so the
  // need exceeds any free space.
  plan.download_bytes = ~0ULL;  // the margin saturates
  const Outcome short_of_space = check_free_space(reporter, folder.native(), plan);
  EXPECT_EQ(short_of_space.code, code_disk_full);
  EXPECT_EQ(short_of_space.message.rfind("not enough free disk space: ", 0), 0u) << short_of_space.message;

  // With no download the query is skipped, so even a missing folder passes.
  plan.download_count = 0;
  EXPECT_EQ(check_free_space(reporter, (folder / "missing").native(), plan).code, code_success)
      << "nothing to download: no question asked";
}

// Every path the run builds from the game folder is in the long form, where the
// platform has one: a game folder near 260 characters works like any other.
TEST(GameFolderPaths, AreAllInTheLongForm) {
#ifdef _WIN32
  const PathString folder = L"C:\\Games\\" + PathString(240, L'v');
  const PathString root = L"\\\\?\\" + folder;
  const PathString separator = L"\\";
#else
  // Here the folder is 5 + 240 = 245 characters, and the root is the folder itself.
  const PathString folder = "/srv/" + PathString(240, 'v');
  const PathString root = folder;
  const PathString separator = "/";
#endif
  // paths.folder keeps the given form. root, executable and state_file all build on the long form
  // with the platform's separator.
  const GameFolderPaths paths = game_folder_paths(folder);
  EXPECT_EQ(paths.folder, folder);
  EXPECT_EQ(paths.root, root);
  EXPECT_EQ(paths.executable, root + separator + VUP_PATH("KSLv41.exe"));
  EXPECT_EQ(paths.state_file, root + separator + VUP_PATH("VelmoraUpdater.state.json"));
}

}  // namespace
