/*
 * Tests the rules that decide what a folder chosen for the install holds and where the game should
 * go. The pure helpers are checked first: name comparison that folds ASCII letters only, the list
 * of entry names allowed beside the game, and path-text tests for network folders and bare drive
 * roots. classify maps a listing, a drive-root flag, the updater's own file name and a marker
 * answer to a FolderKind. check_folder asks a FolderProbe, here a map-backed fake, about the
 * folder and its "Velmora" child, and returns a kind, a target folder, two flags and a message.
 * The marker tests cover the marker text: a first folder= line that must name the folder, then
 * optional held game options.
 */
#include "install/folder_check.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fs/path_rules.h"
#include "fs/utf8_path.h"
#include "install/folder_names.h"
#include "install/install_marker.h"

namespace {

using vup::FolderCheck;
using vup::FolderKind;
using vup::FolderListing;
using vup::PathKind;
using vup::PathString;

// A trailing space or a shortened extension makes the names differ, so the comparison covers the
// full length of both names with no trimming.
TEST(FolderNames, CompareWithoutAsciiCaseOnly) {
  EXPECT_TRUE(vup::same_name("KSLV41.EXE", "KSLv41.exe"));
  EXPECT_FALSE(vup::same_name("KSLv41.exe ", "KSLv41.exe"));
  EXPECT_FALSE(vup::same_name("KSLv41.ex", "KSLv41.exe"));
  // Only A-Z fold: "É" and "é" differ, and so do "Velmora" and "Velmorá".
  EXPECT_FALSE(vup::same_name("\xC3\x89", "\xC3\xA9"));
  // Bytes outside ASCII must still match exactly, while the ASCII letters around them fold, so
  // "caf" against "CAF" matches when both are followed by the same two bytes.
  EXPECT_TRUE(vup::same_name("caf\xC3\xA9", "CAF\xC3\xA9"));
}

TEST(FolderNames, AllowedEntries) {
  struct Case {
    const char* name;
    bool allowed;
  };
  // Allowed are names such as the data files, the DLL, the executable's .manifest, a .vup-part
  // suffix on an allowed name, the Data folder in either case, the readme, and the ini file and
  // the marker with their .tmp files. The state file is allowed only as .tmp. Near misses fail: a
  // .bak or .old suffix, "Data2", a bare "rk", the state file itself and the updater executable.
  // classify still accepts those last two, as the started listing below shows.
  const Case cases[] = {
      {"World.rk", true},           {"ENGINE.DLL", true},         {"music.acm", true},
      {"keys.aes", true},           {"intro.avi", true},          {"KSLv41.exe.manifest", true},
      {"World.rk.vup-part", true},  {"Data", true},               {"data", true},
      {"README.txt", true},         {"quillfen.ini", true},       {"quillfen.ini.tmp", true},
      {"VelmoraUpdater.installing", true},     {"VelmoraUpdater.installing.tmp", true},
      {"VelmoraUpdater.state.json.tmp", true}, {"VelmoraUpdater.state.json", false},
      {"photo.jpg", false},         {"World.rk.bak", false},      {"Data2", false},
      {"readme.txt.old", false},    {"rk", false},                {"VelmoraUpdater.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE above tags any failure with the name being checked.
    EXPECT_EQ(vup::is_allowed_entry(c.name), c.allowed);
  }
}

// Both wide and narrow views are accepted. A leading double backslash counts as a network folder,
// even in the prefixed \\?\C: form, while a single backslash and a POSIX path do not. Only the
// bare letter-and-colon form is a drive root: "C:\" with its backslash is not.
TEST(FolderNames, WindowsFolderRulesOnThePathText) {
  using std::string_view;
  using std::wstring_view;
  EXPECT_TRUE(vup::is_network_folder(wstring_view(L"\\\\server\\share\\Games")));
  EXPECT_TRUE(vup::is_network_folder(string_view("\\\\?\\C:\\Games")));
  EXPECT_FALSE(vup::is_network_folder(wstring_view(L"C:\\Games")));
  EXPECT_FALSE(vup::is_network_folder(wstring_view(L"\\")));
  EXPECT_FALSE(vup::is_network_folder(string_view("/home/ann/Games")));
  EXPECT_TRUE(vup::is_drive_root(wstring_view(L"C:")));
  EXPECT_TRUE(vup::is_drive_root(string_view("d:")));
  EXPECT_FALSE(vup::is_drive_root(wstring_view(L"C:\\")));
  EXPECT_FALSE(vup::is_drive_root(wstring_view(L"C:\\Games")));
  EXPECT_FALSE(vup::is_drive_root(string_view("/")));
}

// ok=false stands for a listing that could not be read; the names it carries are then not used to
// pick a kind, as the "failed listing" case shows.
FolderListing listing(std::vector<std::string> names, bool ok = true) { return FolderListing{ok, std::move(names)}; }

TEST(Classify, FolderKinds) {
  struct Case {
    const char* name;
    FolderListing listing;
    bool drive_root;
    bool marker_matches;
    FolderKind kind;
  };
  // One listing of a folder where an install began: the updater, its marker, game files, the ini
  // file and the state file. The same listing yields three different kinds below, depending only
  // on drive_root and marker_matches.
  const std::vector<std::string> started = {"VelmoraUpdater.exe", "VelmoraUpdater.installing", "World.rk", "Data",
                                            "quillfen.ini", "VelmoraUpdater.state.json"};
  // A failed or empty listing gives other. The updater alone stays updater_alone in any case of
  // letters, with its state file, and with backups such as .old and .3.old, but .10.old makes the
  // folder other. The game's executable gives game even beside a photo or at a drive root. A drive
  // root turns updater_alone and install_started into other.
  const Case cases[] = {
      {"failed listing", listing({"VelmoraUpdater.exe"}, false), false, false, FolderKind::other},
      {"empty listing", listing({}), false, false, FolderKind::other},
      {"the program alone", listing({"VelmoraUpdater.exe"}), false, false, FolderKind::updater_alone},
      {"with its state file", listing({"VelmoraUpdater.state.json", "velmoraupdater.EXE"}), false, false,
       FolderKind::updater_alone},
      {"alone at a drive root", listing({"VelmoraUpdater.exe"}), true, false, FolderKind::other},
      {"with the backups of its own updates", listing({"VelmoraUpdater.exe", "VelmoraUpdater.exe.old",
                                                       "velmoraupdater.exe.3.OLD"}),
       false, false, FolderKind::updater_alone},
      {"marker and a backup", listing({"VelmoraUpdater.installing", "VelmoraUpdater.exe.1.old", "World.rk"}), false,
       true, FolderKind::install_started},
      {"a backup name beyond the ten", listing({"VelmoraUpdater.exe", "VelmoraUpdater.exe.10.old"}), false, false,
       FolderKind::other},
      {"the game", listing({"photo.jpg", "KSLv41.exe"}), false, false, FolderKind::game},
      {"the game in capitals", listing({"KSLV41.EXE", "VelmoraUpdater.exe"}), false, false, FolderKind::game},
      {"the game at a drive root", listing({"KSLv41.exe"}), true, false, FolderKind::game},
      {"started here", listing(started), false, true, FolderKind::install_started},
      {"started elsewhere", listing(started), false, false, FolderKind::install_moved},
      {"started, at a drive root", listing(started), true, true, FolderKind::other},
      {"marker alone, foreign", listing({"VelmoraUpdater.installing"}), false, false, FolderKind::install_moved},
      {"marker with allowed names in other cases",
       listing({"velmoraupdater.INSTALLING", "readme.TXT", "MAP.VUP-PART", "DATA"}), false, true,
       FolderKind::install_started},
      {"marker with a photo", listing({"VelmoraUpdater.installing", "photo.jpg", "World.rk"}), false, true,
       FolderKind::other},
      {"a photo", listing({"VelmoraUpdater.exe", "photo.jpg"}), false, false, FolderKind::other},
      {"game files without a marker", listing({"VelmoraUpdater.exe", "World.rk"}), false, true, FolderKind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The updater's file name is passed in, which is how classify accepts that name, its backups
    // and its state file although is_allowed_entry rejects them.
    EXPECT_EQ(vup::classify(c.listing, c.drive_root, "VelmoraUpdater.exe", c.marker_matches), c.kind);
  }
}

// A file system made of listings, path kinds and marker answers.
class FakeProbe final : public vup::FolderProbe {
 public:
  // Each map answers for the exact PathString key stored in it. An unknown folder lists as a
  // default-constructed FolderListing, an unknown path is missing, and an unknown marker does not
  // match.
  std::map<PathString, FolderListing> listings;
  std::map<PathString, PathKind> kinds;
  std::map<PathString, bool> markers;
  // Counts every call of the three methods, so a test can show that nothing was probed.
  int calls = 0;

  FolderListing list(const PathString& folder) override {
    ++calls;
    const auto it = listings.find(folder);
    return it == listings.end() ? FolderListing{} : it->second;
  }
  PathKind kind(const PathString& path) override {
    ++calls;
    const auto it = kinds.find(path);
    return it == kinds.end() ? PathKind::missing : it->second;
  }
  bool marker_matches(const PathString& folder) override {
    ++calls;
    const auto it = markers.find(folder);
    return it != markers.end() && it->second;
  }
};

const PathString game_folder = VUP_PATH("C:\\Games\\Download");
const PathString subfolder = vup::child_path(game_folder, "Velmora");

// A network path is refused from its text alone: cannot_hold is set and the message tells the user
// to move the program to a local folder.
TEST(CheckFolder, NetworkFolderCannotHoldTheGame) {
  FakeProbe probe;
  const FolderCheck check = vup::check_folder(probe, VUP_PATH("\\\\server\\share\\Games"), "VelmoraUpdater.exe");
  EXPECT_TRUE(check.cannot_hold);
  EXPECT_EQ(check.message,
            "The game can only be installed on this PC's own drives, not a network folder. Put VelmoraUpdater.exe "
            "in a folder on this PC, then start it again.");
  EXPECT_EQ(probe.calls, 0) << "nothing on the share is looked at";
}

// Each case fills a fresh probe with the folder and its "Velmora" child. When the folder is
// updater_alone, game, install_started or install_moved, the target is the folder itself and the
// child does not matter. When the folder is other, the target is the child.
TEST(CheckFolder, KindsTargetsAndTheSubfolder) {
  struct Case {
    const char* name;
    PathString folder;
    FolderListing here;
    bool marker_here;
    PathKind sub_kind;
    FolderListing sub;
    bool marker_sub;
    FolderKind kind;
    bool cannot_hold;
    bool unfinished;
  };
  const FolderListing photo = listing({"VelmoraUpdater.exe", "photo.jpg"});
  const FolderListing alone = listing({"VelmoraUpdater.exe"});
  const FolderListing started = listing({"VelmoraUpdater.exe", "VelmoraUpdater.installing", "World.rk"});
  const PathKind missing = PathKind::missing;
  const PathKind directory = PathKind::directory;
  // For an other folder, a missing, empty, updater-only or game-holding child is usable.
  // cannot_hold is set when the child is a file or a link, cannot be listed, or holds foreign or
  // bare game files. unfinished_subfolder is set when the child reads as started or moved. Trace
  // of "photo, subfolder started elsewhere": the photo makes the folder other, so the target is
  // C:\Games\Download\Velmora. That directory holds the started listing with no matching marker,
  // so it reads as install_moved, which sets unfinished_subfolder and leaves cannot_hold false.
  const Case cases[] = {
      {"alone", game_folder, alone, false, missing, {}, false, FolderKind::updater_alone, false, false},
      {"game", game_folder, listing({"KSLv41.exe"}), false, directory, listing({"x"}), false, FolderKind::game, false,
       false},
      {"started here", game_folder, started, true, missing, {}, false, FolderKind::install_started, false, false},
      {"moved here", game_folder, started, false, missing, {}, false, FolderKind::install_moved, false, false},
      {"photo, no subfolder", game_folder, photo, false, missing, {}, false, FolderKind::other, false, false},
      {"photo, empty subfolder", game_folder, photo, false, directory, listing({}), false, FolderKind::other, false,
       false},
      {"photo, subfolder not listed", game_folder, photo, false, directory, listing({}, false), false,
       FolderKind::other, true, false},
      {"photo, subfolder with a photo", game_folder, photo, false, directory, listing({"cat.png"}), false,
       FolderKind::other, true, false},
      {"photo, subfolder with game files only", game_folder, photo, false, directory, listing({"World.rk"}), false,
       FolderKind::other, true, false},
      {"photo, subfolder started", game_folder, photo, false, directory, started, true, FolderKind::other, false,
       true},
      {"photo, subfolder started elsewhere", game_folder, photo, false, directory, started, false, FolderKind::other,
       false, true},
      {"photo, subfolder holding a copy", game_folder, photo, false, directory, alone, false, FolderKind::other,
       false, false},
      {"photo, subfolder holding the game", game_folder, photo, false, directory, listing({"KSLv41.exe"}), false,
       FolderKind::other, false, false},
      {"photo, subfolder is a file or a link", game_folder, photo, false, PathKind::other, {}, false,
       FolderKind::other, true, false},
      {"alone at a drive root", VUP_PATH("C:"), alone, false, missing, {}, false, FolderKind::other, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProbe probe;
    // The probe is keyed by this same child_path result, so it answers exactly the path that
    // check_folder asks about.
    const PathString sub = vup::child_path(c.folder, "Velmora");
    probe.listings[c.folder] = c.here;
    probe.markers[c.folder] = c.marker_here;
    probe.kinds[sub] = c.sub_kind;
    probe.listings[sub] = c.sub;
    probe.markers[sub] = c.marker_sub;
    const FolderCheck check = vup::check_folder(probe, c.folder, "VelmoraUpdater.exe");
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_EQ(check.cannot_hold, c.cannot_hold);
    EXPECT_EQ(check.unfinished_subfolder, c.unfinished);
    // The target rule: the child folder exactly when the kind is other, otherwise the folder
    // checked.
    EXPECT_EQ(check.target, c.kind == FolderKind::other ? sub : c.folder);
    if (c.cannot_hold) {
      // The message embeds the child's path converted to UTF-8. Every case that cannot hold the
      // game gets this one text, and all other cases get an empty message.
      EXPECT_EQ(check.message, "This folder has other files in it, and " + vup::path_to_utf8(sub) +
                                   " already exists with other files. Put VelmoraUpdater.exe in an empty folder, "
                                   "then try again.");
    } else {
      EXPECT_EQ(check.message, "");
    }
  }
}

// The content is a "folder=" line with the folder as given, then one fixed sentence.
// marker_names_folder accepts the written text, a CRLF line end, and the folder in other ASCII
// case. It rejects an extra CR, a different non-ASCII byte, a parent or child of the folder, a
// capitalised key, a leading space and empty text.
TEST(InstallMarker, ContentNamesItsFolder) {
  const std::string folder = "C:\\Games\\Caf\xC3\xA9";
  const std::string content = vup::install_marker_content(folder);
  EXPECT_EQ(content,
            "folder=C:\\Games\\Caf\xC3\xA9\nAn install of the game into this folder has started; VelmoraUpdater "
            "carries it on.\n");
  struct Case {
    std::string content;
    bool matches;
  };
  const Case cases[] = {
      {content, true},
      {"folder=C:\\Games\\Caf\xC3\xA9\r\nAn install...\r\n", true},
      {"folder=c:\\games\\CAF\xC3\xA9", true},
      {"folder=C:\\Games\\Caf\xC3\xA9\r\r\n", false},
      {"folder=C:\\Games\\Caf\xC3\x89\n", false},
      {"folder=C:\\Games\n", false},
      {"folder=C:\\Games\\Caf\xC3\xA9\\Velmora\n", false},
      {"Folder=C:\\Games\\Caf\xC3\xA9\n", false},
      {" folder=C:\\Games\\Caf\xC3\xA9\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(vup::marker_names_folder(c.content, folder), c.matches);
  }
}

// Held options follow the fixed sentence as launcher/ and screen/ lines. effects is never set here
// and is written as 1. size_index 2 writes largescreen=1 with 1366 by 768, while the cases below
// show index 0 with largescreen=0 and no size lines, and index 4 with 1920 by 1080.
TEST(InstallMarker, CarriesHeldOptions) {
  const std::string folder = "C:\\Games\\Velmora";
  vup::GameOptions held;
  held.size_index = 2;
  held.music = false;
  held.intro = true;
  const std::string content = vup::install_marker_content(folder, held);
  // The fixed sentence ends in "on.\n", so skipping four characters past it leaves only the option
  // lines.
  EXPECT_EQ(content.substr(content.find("on.\n") + 4),
            "launcher/music=0\nlauncher/effects=1\nlauncher/intro=1\nlauncher/largescreen=1\n"
            "screen/width=1366\nscreen/height=768\n");
  EXPECT_TRUE(vup::marker_names_folder(content, folder)) << "the folder line stays first";

  const std::string head = vup::install_marker_content(folder);
  const std::string switches = "launcher/music=1\nlauncher/effects=0\nlauncher/intro=0\n";
  struct Case {
    std::string name;
    std::string content;
    std::optional<vup::GameOptions> held;
  };
  // marker_held_options needs all four switches with a value of 0 or 1, so a missing switch or a
  // damaged or empty value gives nullopt. The size lines may be absent. CR line ends and a missing
  // last line feed are accepted. Text on the folder line is not read as an option.
  const Case cases[] = {
      {"as written", content, held},
      {"800 x 600 has no size lines", head + switches + "launcher/largescreen=0\n",
       vup::GameOptions{0, true, false, false}},
      {"carriage returns, no last line feed",
       head + "launcher/music=0\r\nlauncher/effects=1\r\nlauncher/intro=0\r\nlauncher/largescreen=1\r\n"
              "screen/width=1920\r\nscreen/height=1080",
       vup::GameOptions{4, false, true, false}},
      {"no options", head, std::nullopt},
      {"a switch missing", head + "launcher/music=1\nlauncher/effects=0\nlauncher/largescreen=0\n", std::nullopt},
      {"a damaged value", head + switches + "launcher/largescreen=x\n", std::nullopt},
      {"an empty value", head + switches + "launcher/largescreen=\n", std::nullopt},
      {"on the folder line only", "folder=launcher/music=0\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<vup::GameOptions> read = vup::marker_held_options(c.content);
    // ASSERT_EQ ends the whole test on a mismatch, so the dereferences below run only when both
    // sides hold a value.
    ASSERT_EQ(read.has_value(), c.held.has_value());
    if (!read) continue;
    EXPECT_EQ(read->size_index, c.held->size_index);
    EXPECT_EQ(read->music, c.held->music);
    EXPECT_EQ(read->effects, c.held->effects);
    EXPECT_EQ(read->intro, c.held->intro);
  }
}

}  // namespace
