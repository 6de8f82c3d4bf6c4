// velmora-publish verify --out DIR --public-key KEY...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "fs/game_path.h"
#include "manifest/base64.h"
#include "manifest/envelope.h"
#include "tools/common/command_line.h"
#include "tools/publish/launcher_check.h"
#include "tools/publish/publish.h"
#include "tools/publish/published_secrets.h"
#include "tools/publish/secret_key.h"

namespace vup::publish {
namespace {

constexpr char usage[] = "usage: velmora-publish verify --out DIR --public-key KEY";

constexpr char help[] =
    "usage: velmora-publish verify --out DIR --public-key KEY\n"
    "\n"
    "Checks the update tree --out DIR as a player's updater will see it: manifest.json\n"
    "must be signed by the secret key of the public key KEY (the 44 characters that\n"
    "keygen and public-key print) and be a manifest the updater accepts, and every\n"
    "file it lists must be in files/ with its size and SHA-256. Run it before uploading\n"
    "a tree; it exits 1 and names each file that is not as signed, and each file of\n"
    "files/ that holds a secret key.\n"
    "\n"
    "Give --public-key again with another key while the players move to a new signing\n"
    "key: the tree must then be accepted by a launcher that knows any one of the keys.\n"
    "\n"
    "A launcher the tree lists is checked as build --launcher checks it, and its update\n"
    "address, keys and version are shown.\n";

// Names each file of files/ whose content is a secret key; how many there are.
std::size_t report_secret_files(const PathString& out) {
  std::size_t found = 0;
  std::error_code error;
  // A missing files/ folder sets `error` and leaves the loop empty, so it reports no secret files
  // rather than failing.
  for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(out) / "files", error)) {
    std::error_code kind;
    // Subfolders and entries whose type cannot be read are skipped; each regular file is checked
    // by its content, whatever its name.
    if (!item.is_regular_file(kind) || !holds_secret_key(item.path().native())) continue;
    ++found;
    std::fprintf(stderr,
                 "velmora-publish: files/%s holds a secret key (it begins with \"%s\"); delete it before uploading. "
                 "If a host has served it, anyone may have it: change the signing key as the README says for a "
                 "leaked key\n",
                 narrow_ascii(item.path().filename().native()).c_str(), secret_key_prefix);
  }
  return found;
}

}  // namespace

int verify(const std::vector<PathString>& args) {
  PathString out;
  std::vector<std::string> key_texts;
  // Arguments come in option-value pairs, so i steps by two, and a help flag is seen only in an
  // option position.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (is_help(args[i])) return show_help(help);
    if (i + 1 >= args.size()) return complain(2, "missing value after " + narrow_ascii(args[i]) + "\n" + usage);
    if (args[i] == VUP_PATH("--out")) {
      // A repeated --out keeps its last value, while each --public-key adds one more key.
      out = tools::absolute_folder(args[i + 1]);
    } else if (args[i] == VUP_PATH("--public-key")) {
      key_texts.push_back(narrow_ascii(args[i + 1]));
    } else {
      return complain(2, "unexpected argument " + narrow_ascii(args[i]) + "\n" + usage);
    }
  }
  if (out.empty() || key_texts.empty()) return complain(2, std::string("--out and --public-key are required\n") + usage);
  std::vector<quillfen::updater::PublicKey> keys;
  for (const std::string& key_text : key_texts) {
    std::uint8_t key[32];
    // The prefix is looked for anywhere in the text, so a whole new-form secret key line given as
    // the public key is stopped before decoding; an old-form secret key looks like a public key
    // and passes this check.
    if (key_text.find(secret_key_prefix) != std::string::npos) {
      return complain(1, "--public-key is the secret key; give the public key, which velmora-publish public-key "
                         "--secret-key FILE prints");
    }
    if (!quillfen::updater::decode_builtin_key(key_text, key)) {
      return complain(1, "the public key must be 44 characters of Base64 that decode to 32 bytes");
    }
    keys.emplace_back();
    // The decoded bytes are copied into the key type that open_signed_manifest takes.
    std::copy(std::begin(key), std::end(key), keys.back().begin());
  }

  const PathString manifest_path = out + path_separator + VUP_PATH("manifest.json");
  std::string envelope;
  // One byte over the limit is enough to see that the manifest is too large.
  const ReadResult read = read_whole_file(manifest_path, static_cast<std::uint32_t>(max_envelope_size + 1), envelope);
  if (read == read_too_large) return complain(1, "manifest.json: the manifest is too large");
  if (read != read_ok) return complain(1, "cannot read " + narrow_ascii(manifest_path));
  // Each key on its own, as a launcher that knows only that key reads the tree.
  quillfen::updater::ManifestResult opened;
  // The first key that refuses ends the run; with several keys, the message names that key's text,
  // so the publisher knows which launchers would fail.
  for (std::size_t k = 0; k < keys.size(); ++k) {
    opened = quillfen::updater::open_signed_manifest(envelope, std::span(&keys[k], 1), sequence_floor);
    if (opened.error != quillfen::updater::manifest_ok) {
      std::string message = std::string("manifest.json: the update could not be trusted") +
                            (keys.size() > 1 ? " with the key " + key_texts[k] : std::string()) + ": " +
                            quillfen::updater::manifest_error_text(opened.error);
      if (!opened.detail.empty()) message += " (" + opened.detail + ")";
      return complain(1, message);
    }
  }

  // After the loop, `opened` holds the manifest as the last key read it; every key opened the same
  // envelope.
  std::size_t problems = 0;
  std::string launcher_refusal;
  std::uint64_t total = 0;
  for (const auto& entry : opened.manifest.files) {
    // Content is stored under files/ by its SHA-256 alone, so two entries with the same hash check
    // the same file.
    const PathString content = out + path_separator + VUP_PATH("files") + path_separator + widen_bytes(entry.sha256);
    const std::optional<FileStat> stat = file_stat(content);
    std::string problem;
    // The checks run cheapest first, existence, then size, then a full hash, so a wrong size never
    // costs reading the whole file.
    if (!stat) {
      problem = "missing";
    } else if (stat->size != entry.size) {
      problem = "has " + std::to_string(stat->size) + " bytes, the manifest says " + std::to_string(entry.size);
    } else if (hash_file(content) != entry.sha256) {
      problem = "does not have the SHA-256 the manifest gives";
    }
    if (!problem.empty()) {
      ++problems;
      std::fprintf(stderr, "velmora-publish: %s: files/%s %s\n", entry.path.c_str(), entry.sha256.c_str(),
                   problem.c_str());
    } else if (fold_game_path(entry.path) == fold_game_path(updater_executable)) {
      // The launcher every player will swap in: the same check as build's.
      std::string bytes;
      LauncherTrust trust;
      const std::string name = entry.path + " (files/" + entry.sha256 + ")";
      std::string refusal = read_whole_file(content, max_launcher_read, bytes) == read_ok
                                ? check_launcher_bytes(name, bytes, key_texts, trust)
                                : "cannot read " + name;
      if (refusal.empty()) {
        std::printf("launcher %s:\n%s", name.c_str(), describe_launcher(trust, key_texts).c_str());
      } else {
        // The refusal is held back so that missing or damaged files and secret files are reported
        // first.
        launcher_refusal = std::move(refusal);
      }
    }
    // The total counts the manifest's sizes, entries that failed included, and is shown only when
    // every check passed.
    total += entry.size;
  }
  // The secret scan runs even when files are missing, so every problem is printed before the exit.
  const std::size_t secrets = report_secret_files(out);
  if (problems != 0) {
    return complain(1, counted(problems, "file") + " of the tree " + (problems == 1 ? "is" : "are") + " not as signed");
  }
  if (secrets != 0) {
    return complain(1, counted(secrets, "file") + " of the tree " + (secrets == 1 ? "holds" : "hold") +
                           " a secret key; the tree must not be uploaded");
  }
  if (!launcher_refusal.empty()) return complain(1, launcher_refusal);
  std::printf("verified seq %lld: %s, %.1f MB\n", static_cast<long long>(opened.manifest.seq),
              counted(opened.manifest.files.size(), "file").c_str(), total / 1048576.0);
  return 0;
}

}  // namespace vup::publish
