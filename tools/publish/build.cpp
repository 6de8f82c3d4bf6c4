// velmora-publish build --game DIR --out DIR --secret-key FILE... [--launcher FILE]
//                       [--seq N] [--created TEXT] [--keep-local PATH]...
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "fs/game_folder.h"
#include "fs/game_path.h"
#include "manifest/envelope_writer.h"
#include "manifest/manifest.h"
#include "tools/common/command_line.h"
#include "tools/publish/content_store.h"
#include "tools/publish/launcher_check.h"
#include "tools/publish/previous_release.h"
#include "tools/publish/publish.h"
#include "tools/publish/published_secrets.h"
#include "tools/publish/secret_key.h"
#include "tools/publish/signing.h"
#include "tools/publish/upload_report.h"

namespace vup::publish {
namespace {

using quillfen::updater::FileEntry;

constexpr char usage[] =
    "usage: velmora-publish build --game DIR --out DIR --secret-key FILE [--launcher FILE] [--seq N]\n"
    "                             [--created TEXT] [--keep-local PATH]...";

constexpr char help[] =
    "usage: velmora-publish build --game DIR --out DIR --secret-key FILE [--launcher FILE] [--seq N]\n"
    "                             [--created TEXT] [--keep-local PATH]...\n"
    "\n"
    "Signs the game folder DIR as a new release into the update tree --out DIR: each file\n"
    "is stored as files/<sha256> (content already there is not copied again), and\n"
    "manifest.json, the signed list of every file with its size and SHA-256, is written\n"
    "last, so a host that serves the tree while it is built still serves the old release.\n"
    "Upload the tree as it is; velmora-publish verify checks it first.\n"
    "\n"
    "  --game DIR         the game as players should have it; every file in it is listed\n"
    "  --out DIR          the update tree, made when missing; an earlier release's tree is\n"
    "                     reused, and its files stay for players who are still updating\n"
    "  --secret-key FILE  the release's secret key file (velmora-publish keygen). Give it\n"
    "                     again with another file to sign with more than one key while\n"
    "                     the players' launchers move to a new key: the first signs as\n"
    "                     every launcher reads, each further one adds a signature that\n"
    "                     launchers knowing that key read (see the README on changing\n"
    "                     the signing key)\n"
    "  --launcher FILE    a VelmoraUpdater.exe to ship to the players as part of the\n"
    "                     release: their launchers replace themselves with it. Without it\n"
    "                     the release carries no launcher, and a VelmoraUpdater.exe in\n"
    "                     the game folder is refused. FILE must be a launcher that can\n"
    "                     update from this release: built with the update address and\n"
    "                     with the public key of --secret-key (a development build, a\n"
    "                     launcher for another key, or any other program is refused).\n"
    "                     build prints the address, keys and version FILE carries\n"
    "  --seq N            the release's sequence number, a whole number: the launcher reads\n"
    "                     it as the release's time in Unix seconds and shows it as the date\n"
    "                     of the game files. Default: the current time. A player's updater\n"
    "                     accepts a manifest only when its seq is at least 1794484334\n"
    "                     (2026-11-12 11:52:14 UTC, lower is refused here too) and at\n"
    "                     least the highest seq that player's folder has accepted (an\n"
    "                     equal seq is accepted, a lower one is refused as \"older than\n"
    "                     one already seen\"). build itself asks for a seq larger than\n"
    "                     the one of the manifest already in --out. So a seq far in\n"
    "                     the future shuts out every later release with a smaller one\n"
    "                     from the folders that accepted it\n"
    "  --created TEXT     a note carried in the signed manifest, such as the build's name\n"
    "                     or date (\"2026-12-10 build 4711\"): ASCII text of at most 64\n"
    "                     bytes (other characters become \"?\"). The updater checks only its\n"
    "                     length and keeps it with the folder; it gives it no meaning.\n"
    "                     Default: none (the manifest has no \"created\")\n"
    "  --keep-local PATH  the game file PATH (as in the game folder, with \"/\") belongs to\n"
    "                     the player once installed: it is downloaded when the player has\n"
    "                     none, and otherwise never replaced or checked, whatever it holds.\n"
    "                     For files the game or the player changes (settings, saves).\n"
    "                     Repeat it for each such file. The game's options file,\n"
    "                     quillfen.ini at the top of the game folder, is kept local by\n"
    "                     itself, because the launcher writes the player's options into it\n";

struct BuildOptions {
  PathString game;
  PathString out;
  std::vector<PathString> secret_keys;  // the first writes "sig"
  PathString launcher;  // empty: the release carries no launcher
  std::optional<std::int64_t> seq;
  std::string created;
  std::vector<std::string> keep_local;
};

std::optional<std::int64_t> parse_seq(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '-') return std::nullopt;
  return value;
}

bool is_launcher_path(const std::string& path) { return fold_game_path(path) == fold_game_path(updater_executable); }

// Whether `file` starts as every Windows program does, with "MZ".
bool is_windows_program(const PathString& file) {
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  char start[2] = {};
  return in.read(start, 2) && start[0] == 'M' && start[1] == 'Z';
}

class ProgressLine {
 public:
  ProgressLine(std::size_t files, std::uint64_t bytes) : files_(files), bytes_(bytes) {}
  void update(std::size_t files_done, std::uint64_t bytes_done, bool last = false) {
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - shown_ < std::chrono::seconds(1)) return;
    if (last && !shown_any_) return;  // a tree done within a second stays quiet
    shown_ = now;
    shown_any_ = true;
    std::fprintf(stderr, "velmora-publish: %zu of %s, %.1f of %.1f MB\n", files_done, counted(files_, "file").c_str(),
                 bytes_done / 1048576.0, bytes_ / 1048576.0);
  }

 private:
  std::size_t files_;
  std::uint64_t bytes_;
  std::chrono::steady_clock::time_point shown_ = std::chrono::steady_clock::now();
  bool shown_any_ = false;
};

// What a build has gathered so far, step by step.
struct Release {
  std::vector<KeyPair> keys;
  std::int64_t seq = 0;
  PathString manifest_path;
  PreviousRelease previous;
  std::vector<std::string> listed;  // the game paths, sorted, the launcher included
  std::vector<FileEntry> entries;   // one for each listed path
  std::vector<PathString> locals;   // where each entry's bytes are read from
  std::uint64_t total = 0;          // the bytes of all entries
};

// The keys, the seq and the note, and the seq against the tree's current manifest.
bool check_options(const BuildOptions& options, Release& release, std::string& error) {
  if (!read_signing_keys(options.secret_keys, release.keys, error)) return false;
  release.seq = options.seq.value_or(static_cast<std::int64_t>(std::time(nullptr)));
  if (release.seq < sequence_floor) {
    error = "the seq " + std::to_string(release.seq) + " is below " + std::to_string(sequence_floor) +
            ", the lowest the updater accepts";
    return false;
  }
  if (options.created.size() > max_created_length) {
    error = "--created is longer than 64 bytes";
    return false;
  }
  release.manifest_path = options.out + path_separator + VUP_PATH("manifest.json");
  std::optional<PreviousRelease> previous = read_previous_release(release.manifest_path, error);
  if (!previous) return false;
  release.previous = std::move(*previous);
  if (release.seq <= release.previous.seq) {
    error = seq_refusal(release.previous.seq, release.seq, options.seq.has_value());
    return false;
  }
  return true;
}

// Every file of the game folder, sorted; the studio's own launcher is refused.
bool list_game_folder(const BuildOptions& options, Release& release, std::string& error) {
  // A tree kept in the game folder would be carried by the next release, files,
  // manifest and all.
  if (folder_within(options.out, options.game)) {
    error = "--out " + narrow_ascii(options.out) + " is inside the game folder " + narrow_ascii(options.game) +
            "; the next release would carry this tree. Give --out a folder outside the game folder";
    return false;
  }
  std::vector<std::string>& listed = release.listed;
  if (!scan_game_folder(options.game, max_listed_files, listed, error)) {
    error = "cannot list the game folder: " + error;
    return false;
  }
  std::sort(listed.begin(), listed.end());
  // The launcher at the top of the game folder is the studio's own copy, perhaps
  // one it is still testing: a release carries one only when asked to.
  if (const auto own = std::find_if(listed.begin(), listed.end(), is_launcher_path); own != listed.end()) {
    error = *own + (options.launcher.empty()
                        ? ": the launcher is not taken from the game folder; remove it, and pass the launcher to "
                          "publish with --launcher FILE"
                        : ": the launcher comes from --launcher; remove this copy from the game folder");
    return false;
  }
  return true;
}

// The launcher of --launcher, when given, must be one that can update from this
// release; it is then listed with the game files.
bool check_launcher(const BuildOptions& options, Release& release, std::string& error) {
  if (options.launcher.empty()) return true;
  if (!file_stat(options.launcher)) {
    error = "--launcher: cannot read " + narrow_ascii(options.launcher);
    return false;
  }
  if (!is_windows_program(options.launcher)) {
    error = "--launcher: " + narrow_ascii(options.launcher) + " is not a Windows program (it does not begin with \"MZ\")";
    return false;
  }
  std::vector<std::string> signing_keys;
  for (const KeyPair& pair : release.keys) signing_keys.push_back(public_key_text(pair));
  if (const std::string problem = check_shipped_launcher(options.launcher, signing_keys); !problem.empty()) {
    error = "--launcher: " + problem;
    return false;
  }
  std::vector<std::string>& listed = release.listed;
  listed.insert(std::lower_bound(listed.begin(), listed.end(), std::string(updater_executable)), updater_executable);
  return true;
}

// Why the updater could not carry a file of this name, or "" when it can.
// `folded_seen` holds every name before it, to find two that differ only in case.
std::string name_refusal(const std::string& path, std::map<std::string, std::string>& folded_seen) {
  if (!is_safe_game_path(path)) {
    return "\"" + path + "\": the updater refuses this name. Game paths are printable ASCII " +
           "without \" * : < > ? \\ | ~, at most 200 characters, in parts of at most 100 that " +
           "do not begin with a space or end with a space or a dot, and no part is a device " +
           "name such as CON, NUL, COM1 or LPT1";
  }
  if (is_updater_owned_path(path)) {
    return path + ": this name belongs to the updater itself; remove it from the game folder";
  }
  const auto [seen, inserted] = folded_seen.emplace(fold_game_path(path), path);
  if (!inserted) return seen->second + " and " + path + " differ only in letter case; Windows cannot hold both";
  return "";
}

// One entry for each listed path, with where its bytes are and their size so far;
// refuses names the updater refuses, secret keys, and files too large to update.
bool check_game_files(const BuildOptions& options, Release& release, std::string& error) {
  const std::vector<std::string>& listed = release.listed;
  if (listed.empty()) {
    error = "the game folder holds no files";
    return false;
  }
  if (listed.size() > max_manifest_files) {
    error = "the game folder holds " + std::to_string(listed.size()) + " files; the updater accepts at most " +
            std::to_string(max_manifest_files);
    return false;
  }
  const SecretGuard secrets(options.secret_keys);
  std::map<std::string, std::string> folded_seen;  // folded path -> path
  for (const std::string& path : listed) {
    error = name_refusal(path, folded_seen);
    if (!error.empty()) return false;
    std::optional<PathString> local =
        is_launcher_path(path) ? std::optional<PathString>(options.launcher) : inspect_game_path(options.game, path, error);
    if (!local) {
      error = path + ": " + error;
      return false;
    }
    error = secrets.refusal(path, *local);
    if (!error.empty()) return false;
    const std::optional<FileStat> stat = file_stat(*local);
    if (!stat) {
      error = "cannot read the size of " + path;
      return false;
    }
    if (stat->size > max_manifest_file_size) {
      error = path + " is larger than 4 GiB, the largest file the updater accepts";
      return false;
    }
    release.entries.push_back(FileEntry{path, stat->size, {}, false});
    release.locals.push_back(std::move(*local));
    release.total += stat->size;
  }
  return true;
}

// Marks the game's options file and each --keep-local file as the player's own.
bool mark_keep_local(const BuildOptions& options, Release& release, std::string& error) {
  // The launcher writes the player's options into the game's options file; as an
  // ordinary entry it would fail every Play after an options change, and every
  // update would put the studio's options back.
  for (FileEntry& entry : release.entries) {
    if (fold_game_path(entry.path) != fold_game_path(options_file_name)) continue;
    entry.keep_local = true;
    const bool asked = std::any_of(options.keep_local.begin(), options.keep_local.end(), [&](const std::string& keep) {
      return fold_game_path(keep) == fold_game_path(entry.path);
    });
    if (!asked) {
      std::printf("%s is the game's options file: marked keep_local, so that players keep their options\n",
                  entry.path.c_str());
    }
  }
  for (const std::string& keep : options.keep_local) {
    const std::string folded = fold_game_path(keep);
    const auto it = std::find_if(release.entries.begin(), release.entries.end(),
                                 [&](const FileEntry& entry) { return fold_game_path(entry.path) == folded; });
    if (it == release.entries.end()) {
      error = "--keep-local " + keep + ": no such file in the game folder";
      return false;
    }
    it->keep_local = true;
  }
  return true;
}

// Stores every entry's content in files/, with progress, and takes its size and
// digest from that one read.
bool store_files(const BuildOptions& options, Release& release, std::string& error) {
  const PathString files_folder = options.out + path_separator + VUP_PATH("files");
  std::error_code made;
  std::filesystem::create_directories(std::filesystem::path(files_folder), made);
  if (made) {
    error = "cannot create " + narrow_ascii(files_folder) + ": " + made.message();
    return false;
  }
  // The sizes listed so far only size the progress; what is signed is what was read.
  std::vector<FileEntry>& entries = release.entries;
  ProgressLine progress(entries.size(), release.total);
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    StoredFile stored;
    if (!store_file(release.locals[i], entries[i].path, files_folder, stored, error)) return false;
    entries[i].size = stored.size;
    entries[i].sha256 = std::move(stored.sha256);
    done += entries[i].size;
    progress.update(i + 1, done);
  }
  release.total = done;
  progress.update(entries.size(), done, /*last=*/true);
  return true;
}

// The manifest's text: what the envelope signs.
std::string manifest_payload(const BuildOptions& options, const Release& release) {
  nlohmann::json files = nlohmann::json::array();
  for (const FileEntry& entry : release.entries) {
    nlohmann::json item{{"path", entry.path}, {"sha256", entry.sha256}, {"size", entry.size}};
    if (entry.keep_local) item["keep_local"] = true;
    files.push_back(std::move(item));
  }
  nlohmann::json manifest{{"format", 1}, {"seq", release.seq}, {"files", std::move(files)}};
  if (!options.created.empty()) manifest["created"] = options.created;
  return manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// Signs the manifest, checks it as the players' updaters will, and writes it last.
bool write_manifest(const BuildOptions& options, const Release& release, std::string& error) {
  const std::string envelope =
      quillfen::updater::write_signed_envelope(manifest_payload(options, release), release.keys);
  if (envelope.size() > max_envelope_size) {
    error = "the signed manifest would be " + std::to_string(envelope.size()) +
            " bytes; the updater accepts at most 1048576. Publish fewer files or shorter paths";
    return false;
  }
  // What the players' updaters will do with it, checked before it is published:
  // a launcher that knows any one of the keys must accept it.
  error = refusal_by_any_key(envelope, release.keys);
  if (!error.empty()) return false;
  if (!write_file_atomically(release.manifest_path, envelope.data(), static_cast<std::uint32_t>(envelope.size()))) {
    error = "cannot write " + narrow_ascii(release.manifest_path);
    return false;
  }
  return true;
}

void report(const Release& release) {
  std::printf("published seq %lld: %s, %.1f MB\n", static_cast<long long>(release.seq),
              counted(release.entries.size(), "file").c_str(), release.total / 1048576.0);
  print_upload_report(release.entries, release.previous.contents, release.previous.seq == 0);
}

int run_build(const BuildOptions& options) {
  Release release;
  std::string error;
  if (!check_options(options, release, error) || !list_game_folder(options, release, error) ||
      !check_launcher(options, release, error) || !check_game_files(options, release, error) ||
      !mark_keep_local(options, release, error) || !store_files(options, release, error) ||
      !write_manifest(options, release, error)) {
    return complain(1, error);
  }
  report(release);
  return 0;
}

}  // namespace

int build(const std::vector<PathString>& args) {
  BuildOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const PathString& flag = args[i];
    if (is_help(flag)) return show_help(help);
    if (i + 1 >= args.size()) return complain(2, "missing value after " + narrow_ascii(flag) + "\n" + usage);
    const PathString& value = args[++i];
    if (flag == VUP_PATH("--game")) {
      options.game = tools::absolute_folder(value);
    } else if (flag == VUP_PATH("--out")) {
      options.out = tools::absolute_folder(value);
    } else if (flag == VUP_PATH("--secret-key")) {
      options.secret_keys.push_back(value);
    } else if (flag == VUP_PATH("--launcher")) {
      options.launcher = value;
    } else if (flag == VUP_PATH("--seq")) {
      options.seq = parse_seq(narrow_ascii(value));
      if (!options.seq) return complain(2, "--seq needs a whole number of seconds, got " + narrow_ascii(value));
    } else if (flag == VUP_PATH("--created")) {
      options.created = narrow_ascii(value);
    } else if (flag == VUP_PATH("--keep-local")) {
      options.keep_local.push_back(narrow_ascii(value));
    } else {
      return complain(2, "unexpected argument " + narrow_ascii(flag) + "\n" + usage);
    }
  }
  if (options.game.empty() || options.out.empty() || options.secret_keys.empty()) {
    return complain(2, std::string("--game, --out and --secret-key are required\n") + usage);
  }
  return run_build(options);
}

}  // namespace vup::publish
