/*
 * Reads the manifest already in the output tree, without checking its signature, for the previous
 * release's seq and the set of content digests it listed. A missing manifest gives an empty
 * PreviousRelease, so a first build can start. Any other read result, a missing envelope, invalid
 * JSON or a missing integer seq gives nullopt with an error asking the user to move the file away.
 */
#include "tools/publish/previous_release.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "manifest/envelope.h"

namespace vup::publish {
namespace {

// Only what the build needs is looked at: a manifest that the updater would now
// refuse for some other reason still names the seq to go past.
std::optional<PreviousRelease> from_payload(const std::vector<std::uint8_t>& payload) {
  // With exceptions off, bad JSON parses to a discarded value that is not an object, so it fails
  // the check below.
  const auto manifest = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
  if (!manifest.is_object() || !manifest.contains("seq") || !manifest["seq"].is_number_integer()) return std::nullopt;
  PreviousRelease previous;
  previous.seq = manifest["seq"].get<std::int64_t>();
  // File entries without a string sha256 are skipped, and a missing files array leaves contents
  // empty.
  if (manifest.contains("files") && manifest["files"].is_array()) {
    for (const auto& file : manifest["files"]) {
      if (file.is_object() && file.contains("sha256") && file["sha256"].is_string()) {
        previous.contents.insert(file["sha256"].get<std::string>());
      }
    }
  }
  return previous;
}

}  // namespace

std::optional<PreviousRelease> read_previous_release(const PathString& manifest_path, std::string& error) {
  std::string text;
  const ReadResult read = read_whole_file(manifest_path, static_cast<std::uint32_t>(max_envelope_size), text);
  if (read == read_not_found) return PreviousRelease{};
  if (read == read_ok) {
    if (const auto payload = quillfen::updater::unverified_envelope_payload(text)) {
      if (std::optional<PreviousRelease> previous = from_payload(*payload)) return previous;
    }
  }
  error = narrow_ascii(manifest_path) + " exists but cannot be read as a manifest; move it away to start the tree anew";
  return std::nullopt;
}

}  // namespace vup::publish
