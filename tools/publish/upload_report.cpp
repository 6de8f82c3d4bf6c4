/*
 * Tells the publisher what a build needs uploaded and why a seq is refused. print_upload_report
 * keeps, for each distinct SHA-256 not in the previous manifest, the first entry that has it. It
 * sums their sizes and lists at most twenty, in hash order. seq_refusal builds the refusal
 * sentence, choosing its advice by whether --seq was given and whether the seq equals the previous
 * one.
 */
#include "tools/publish/upload_report.h"

#include <cstdio>
#include <map>

#include "tools/publish/publish.h"

namespace vup::publish {
namespace {

// Beyond this, the list would bury the rest of the output; the files are all in files/.
constexpr std::size_t listed_at_most = 20;

}  // namespace

void print_upload_report(const std::vector<quillfen::updater::FileEntry>& entries,
                         const std::set<std::string>& before, bool new_tree) {
  // One upload per content: files with equal bytes share their files/ entry.
  std::map<std::string, const quillfen::updater::FileEntry*> fresh;
  std::uint64_t bytes = 0;
  for (const auto& entry : entries) {
    if (before.count(entry.sha256) != 0) continue;
    // emplace fails for a hash already seen, so two files with equal content count their bytes
    // once.
    if (fresh.emplace(entry.sha256, &entry).second) bytes += entry.size;
  }
  if (fresh.empty()) {
    std::printf("to upload: manifest.json alone; the host has every file's content already\n");
    return;
  }
  std::printf("to upload: %s of %.1f MB into files/ (%s), then manifest.json last:\n",
              counted(fresh.size(), "new file").c_str(), bytes / 1048576.0,
              new_tree ? "a new tree: all of it" : "new since the tree's current manifest");
  std::size_t shown = 0;
  for (const auto& [sha256, entry] : fresh) {
    // With 25 new contents, 20 lines are printed, and the 21st pass prints "... and 5 more" and
    // stops.
    if (shown++ == listed_at_most) {
      std::printf("  ... and %zu more\n", fresh.size() - listed_at_most);
      break;
    }
    std::printf("  files/%s  %s (%.1f MB)\n", sha256.c_str(), entry->path.c_str(), entry->size / 1048576.0);
  }
}

std::string seq_refusal(std::int64_t previous, std::int64_t seq, bool seq_given) {
  std::string text = "the tree already holds a manifest with seq " + std::to_string(previous) +
                     "; the new seq must be larger (it is " + std::to_string(seq) + ")";
  // Without --seq, an equal seq means the time-taken seq matches the last build's; a smaller one
  // means the previous seq lies ahead of the clock.
  if (!seq_given && seq == previous) {
    text += ". The last build was made in this same second: wait a second and build again, or give --seq " +
            std::to_string(previous + 1);
  } else if (!seq_given) {
    text += ". The current seq is in the future (a clock set back, or an earlier --seq): give --seq " +
            std::to_string(previous + 1) + " or larger";
  } else {
    text += ". Give --seq " + std::to_string(previous + 1) + " or larger, or leave it out to take the current time";
  }
  return text;
}

}  // namespace vup::publish
