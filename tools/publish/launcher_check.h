// The publisher's check of a launcher it is asked to ship: what the file carries
// (its update address, keys and version), and whether, once every player runs it,
// it could still take the releases signed with the studio's keys.
#pragma once

#include <string>
#include <vector>

#include "fs/platform_path.h"
#include "manifest/launcher_trust.h"

namespace vup::publish {

// The largest file read as a launcher: far above any launcher's size.
inline constexpr std::uint32_t max_launcher_read = 256u * 1048576;

// Reads `bytes`, the launcher file named `name`, and checks that it is a launcher
// that knows one of `signing_keys` (Base64 public keys) and is no development
// build. On success fills `trust` and returns ""; otherwise returns the sentence
// that names the file and the reason.
[[nodiscard]] std::string check_launcher_bytes(const std::string& name, std::string_view bytes,
                                               const std::vector<std::string>& signing_keys, LauncherTrust& trust);

// build --launcher FILE: reads FILE and checks it as above; on success prints
// which launcher the release ships (describe_launcher) and returns "".
[[nodiscard]] std::string check_shipped_launcher(const PathString& file, const std::vector<std::string>& signing_keys);

// The lines that show a studio which launcher it ships: address, keys, version.
// `signing_keys` marks the keys this release is signed with.
[[nodiscard]] std::string describe_launcher(const LauncherTrust& trust, const std::vector<std::string>& signing_keys);

}  // namespace vup::publish
