/*
 * Walks and checks the game folder through the platform layer's folder listings and path queries.
 * scan_game_folder pops relative folders from a stack, lists each one, counts every entry against
 * the cap, pushes subfolders and turns files into '/'-separated manifest names.
 * GameFolderInspector::inspect builds the local path of a manifest path one part at a time and
 * queries each part. Its Seen sets remember which folders were found or missing, so later paths of
 * the same pass skip those queries, and obstacle_ records what blocked a refused path.
 * adopt_other_spelling and spelled_game_path match names from listings by folded ASCII case.
 */
#include "fs/game_folder.h"

#include <unordered_set>
#include <utility>

#include "fs/file_primitives.h"
#include "fs/game_folder_platform.h"
#include "fs/game_path.h"

namespace vup {
namespace {

// Appended after the error number, so it also closes the parenthesis that the message opened with
// " (error ".
const char* const retry_advice = "). Move or remove that folder, then try again";

// The empty relative path is the game folder itself, so the message reads "the folder of the
// game".
std::string folder_words(const PathString& relative) {
  return relative.empty() ? std::string("of the game") : narrow_ascii(relative);
}

// Relative paths are built with path_separator, but manifests use '/', so on Windows "data\maps"
// becomes "data/maps". narrow_ascii has already turned non-ASCII characters into '?'.
std::string manifest_form(const PathString& relative) {
  std::string listed = narrow_ascii(relative);
  for (char& c : listed) {
    if (c == static_cast<char>(path_separator)) c = '/';
  }
  return listed;
}

}  // namespace

bool scan_game_folder(const PathString& game_folder, std::uint32_t max_entries, std::vector<std::string>& files,
                      std::string& error, const std::atomic<bool>* stop) {
  files.clear();
  const PathString root = detail::scan_root(game_folder);
  // Starts with one empty string for the game folder. Folders are popped from the back, so a
  // folder's subfolders are listed before its later siblings.
  std::vector<PathString> pending(1);  // relative folders; the game folder is the empty one
  // 64-bit, so incrementing past a max_entries near the 32-bit limit cannot wrap before the
  // comparison.
  std::uint64_t entries = 0;
  while (!pending.empty()) {
    const PathString relative = std::move(pending.back());
    pending.pop_back();
    // Checked once per folder, before it is listed, so a stop takes effect between folders rather
    // than in the middle of one.
    if (stop != nullptr && stop->load()) {
      error = "stopped";
      return false;
    }
    const PathString folder = relative.empty() ? root : root + path_separator + relative;
    detail::FolderListing listing;
    // The second argument says whether this is the top folder; the Win32 listing ignores it. A
    // listing that starts empty is skipped without an error.
    const detail::ListingStart start = listing.open(folder, relative.empty());
    if (start == detail::ListingStart::empty) continue;
    if (start == detail::ListingStart::failed) {
      error = "cannot read the folder " + folder_words(relative) + " (error " + std::to_string(listing.error_code()) +
              retry_advice;
      return false;
    }
    detail::FolderEntry entry;
    for (;;) {
      const detail::ListingStep step = listing.next(entry);
      if (step == detail::ListingStep::done) break;
      if (step == detail::ListingStep::failed) {
        error = "cannot finish reading the folder " + folder_words(relative) + " (error " +
                std::to_string(listing.error_code()) + retry_advice;
        return false;
      }
      // Skipped before counting, so these two names never use up max_entries.
      if (entry.name == VUP_PATH(".") || entry.name == VUP_PATH("..")) continue;
      // Folders count as entries as well as files. With max_entries 3, a folder holding two files
      // and one subfolder already reaches 3, and any fourth entry fails the scan.
      if (++entries > max_entries) {
        error = "the game folder holds more than " + std::to_string(max_entries) +
                " files. Remove files you added to it, then try again";
        return false;
      }
      PathString path = relative.empty() ? entry.name : relative + path_separator + entry.name;
      // Entries the listing does not flag as folders, links among them, are listed as files and
      // never entered.
      if (entry.is_folder) {
        pending.push_back(std::move(path));
      } else {
        files.push_back(manifest_form(path));
      }
    }
  }
  return true;
}

PathString long_folder_path(const PathString& game_folder) { return detail::scan_root(game_folder); }

// What one pass has learnt about the folders on the way.
struct GameFolderInspector::Seen {
  std::unordered_set<PathString> folders;  // found to be folders, as plain paths
  std::unordered_set<PathString> missing;  // found missing: nothing below them exists
  // The manifest-form folder of the last path, when all of it was found to be
  // folders: a manifest lists the files of one folder together.
  std::string last_folder;
  bool last_folder_known = false;
  // The platform's query object for this pass; the Win32 one keeps no state.
  detail::PathQueries queries;
};

// local_ reads game_folder_, not the moved-from argument. This works because game_folder_ is
// declared before local_.
GameFolderInspector::GameFolderInspector(PathString game_folder)
    : game_folder_(std::move(game_folder)),
      local_(detail::is_local_folder(game_folder_)),
      seen_(std::make_unique<Seen>()) {}

GameFolderInspector::~GameFolderInspector() = default;

namespace {

// The refusal of a manifest path before anything is examined, or "" when none.
std::string refusal_before_inspecting(std::string_view manifest_path, bool local_folder) {
  // The safety check comes first, so an unsafe path is reported as unsafe even for a network
  // folder.
  if (!is_safe_game_path(manifest_path)) return "the manifest names an unsafe path";
  if (!local_folder) return "the game folder must be on a local drive (not a network path)";
  return "";
}

// The manifest path's folder part ("" for a file at the top).
std::string_view folder_part(std::string_view manifest_path) {
  // For "maps/town/house.dat" this gives "maps/town". For "readme.txt", which has no slash, the
  // length is 0 and the result is empty.
  const std::size_t last_slash = manifest_path.rfind('/');
  return manifest_path.substr(0, last_slash == std::string_view::npos ? 0 : last_slash);
}

// Whether what stands at `path`, one part of the way (`last`: the file itself), may
// stand there: a folder on the way, the file at its end, or nothing yet. Else
// `error` says why not.
bool part_may_stand(detail::PathKind kind, const PathString& path, bool last, int code, std::string& error) {
  switch (kind) {
    case detail::PathKind::missing:
      return true;
    case detail::PathKind::failed:
      error = "cannot inspect " + narrow_ascii(path) + " (error " + std::to_string(code) + ")";
      return false;
    case detail::PathKind::link:
      error = narrow_ascii(path) + " is a junction or symbolic link";
      return false;
    case detail::PathKind::folder:
      if (last) error = narrow_ascii(path) + " is a folder where a file belongs";
      return !last;
    case detail::PathKind::file:
      if (!last) error = narrow_ascii(path) + " is a file where a folder belongs";
      return last;
    case detail::PathKind::special:
      // Reading a pipe or a device could wait for ever.
      error = narrow_ascii(path) + (last ? " is not a regular file" : " is a file where a folder belongs");
      return false;
  }
  // Reached only for a kind outside the listed cases, which is treated as refused.
  return false;
}

}  // namespace

std::optional<InspectedPath> GameFolderInspector::inspect(std::string_view manifest_path, std::string& error) {
  // Cleared first, so the obstacle always belongs to the latest call.
  obstacle_.reset();
  if (std::string refusal = refusal_before_inspecting(manifest_path, local_); !refusal.empty()) {
    error = std::move(refusal);
    return std::nullopt;
  }
  InspectedPath found;
  const std::string_view folder = folder_part(manifest_path);
  // When the previous path had the same folder part and every part of it was found to be a folder,
  // the folder parts need no query. The file itself is still queried.
  const bool folder_known = seen_->last_folder_known && seen_->last_folder == folder;
  bool all_folders = true;
  PathString path;
  path.reserve(game_folder_.size() + manifest_path.size() + 1);
  path = game_folder_;
  // Turns false once a part is missing: nothing below it can exist, so the rest of the path is
  // appended without queries.
  bool checking = true;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = manifest_path.find('/', begin);
    const bool last = slash == std::string_view::npos;
    path += path_separator;
    // Each pass appends one manifest segment. For "maps/town/house.dat" the path grows to
    // game_folder\maps, then \town, then \house.dat, and last is set on the final pass.
    path += widen_bytes(manifest_path.substr(begin, last ? std::string_view::npos : slash - begin));
    if (!checking || (!last && (folder_known || seen_->folders.count(path) != 0))) {
      // Nothing to examine: below a missing part, or a folder seen for an earlier path.
    } else if (!last && seen_->missing.count(path) != 0) {
      checking = false;
      all_folders = false;
    } else {
      int code = 0;
      FileStat stat;
      // The kind and, for a file, its size and time come from one query, so found.stat matches
      // what was checked.
      const detail::PathKind kind = seen_->queries.query(path, code, stat);
      if (!part_may_stand(kind, path, last, code, error)) {
        // A file or a folder of the wrong kind may be one an older release left there.
        if (kind == detail::PathKind::folder) obstacle_ = Obstacle{std::string(manifest_path), true};
        if (kind == detail::PathKind::file) obstacle_ = Obstacle{std::string(manifest_path.substr(0, slash)), false};
        return std::nullopt;
      }
      if (kind == detail::PathKind::missing) {
        // The rest of the way does not exist yet; there is nothing below to examine.
        checking = false;
        // A missing last part is a file not installed yet: found.stat stays empty and all_folders
        // is unchanged.
        if (!last) {
          seen_->missing.insert(path);
          all_folders = false;
        }
      } else if (last) {
        found.stat = stat;
      } else {
        seen_->folders.insert(path);
      }
    }
    if (last) break;
    begin = slash + 1;
  }
  // The remembered folder changes only when the folder part changes. It counts as known only when
  // no folder part was missing, so paths below a missing folder fall back to the missing set.
  if (!folder_known) {
    seen_->last_folder.assign(folder);
    seen_->last_folder_known = all_folders;
  }
  // The returned path carries the long-path prefix, while the Seen sets hold paths without it.
  found.local = detail::long_path(std::move(path));
  return found;
}

std::optional<PathString> inspect_game_path(const PathString& game_folder, std::string_view manifest_path,
                                            std::string& error) {
  // A fresh inspector, so nothing is remembered from any other call.
  GameFolderInspector inspector(game_folder);
  std::optional<InspectedPath> found = inspector.inspect(manifest_path, error);
  if (!found) return std::nullopt;
  return std::move(found->local);
}

std::optional<FileStat> adopt_other_spelling(const PathString& local) {
  const std::size_t separator = local.find_last_of(path_separator);
  if (separator == PathString::npos) return std::nullopt;
  const PathString folder = local.substr(0, separator);
  const PathString name = local.substr(separator + 1);
  const std::string folded = fold_game_path(narrow_ascii(name));
  detail::FolderListing listing;
  // Only a listing that opened counts; an empty or failed one means there is no other spelling.
  if (listing.open(folder, false) != detail::ListingStart::opened) return std::nullopt;
  detail::FolderEntry entry;
  while (listing.next(entry) == detail::ListingStep::entry) {
    // Folders and the exact spelling are skipped. The first file whose folded name matches is
    // taken, even when several match.
    if (entry.is_folder || entry.name == name) continue;
    if (fold_game_path(narrow_ascii(entry.name)) != folded) continue;
    const PathString other = folder + path_separator + entry.name;
    // The other file must still answer file_stat before it is moved over local. The returned
    // status is read again under the new name.
    if (!file_stat(other) || replace_file(other, local) != 0) return std::nullopt;
    return file_stat(local);
  }
  return std::nullopt;
}

std::string spelled_game_path(const PathString& game_folder, std::string_view game_path) {
  std::string spelled;
  // Follows the matched parts on the disk, so each part is looked up in the folder that the
  // previous match named.
  PathString folder = detail::scan_root(game_folder);
  std::size_t start = 0;
  while (start <= game_path.size()) {
    std::size_t end = game_path.find('/', start);
    if (end == std::string_view::npos) end = game_path.size();
    const std::string_view part = game_path.substr(start, end - start);
    const std::string folded = fold_game_path(part);

    std::string found;
    detail::FolderListing listing;
    if (listing.open(folder, start == 0) == detail::ListingStart::opened) {
      detail::FolderEntry entry;
      while (listing.next(entry) == detail::ListingStep::entry) {
        const std::string name = narrow_ascii(entry.name);
        // An exact match ends the search at once. A folded match is kept only if none was found
        // earlier, so with "Data" and "DATA" both present, "data" gets whichever the listing gave
        // first.
        if (name == part) {
          found = name;
          break;
        }
        if (found.empty() && fold_game_path(name) == folded) found = name;
      }
    }
    // From the first part without a match, the rest is kept as given. For "Maps/new/x.dat" where
    // only "maps" exists, the result is "maps/new/x.dat".
    if (found.empty()) return spelled + std::string(game_path.substr(start));
    spelled += found;
    if (end == game_path.size()) break;
    spelled += '/';
    folder += path_separator;
    folder += widen_bytes(found);
    start = end + 1;
  }
  return spelled;
}

}  // namespace vup
