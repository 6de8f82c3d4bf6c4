// The running launcher's look at the launcher a release brings, before it steps
// aside for it: a launcher that could not read this release (nor, so, any later
// one signed the same way) would strand the player, since only a download by hand
// could bring another.
#pragma once

#include <string>
#include <string_view>

#include "fs/platform_path.h"
#include "manifest/launcher_trust.h"

namespace vup {

// Why a launcher carrying `trust` could not take the release `envelope`, as the
// end of a sentence, or "" when it could: it is no development build, its update
// address is an https base address (another host is fine: a studio may move), and
// one of its keys verifies the envelope.
[[nodiscard]] std::string successor_trust_problem(const LauncherTrust& trust, std::string_view envelope);

// The same for the program in `file` (a checked download), which must carry its
// trust block.
[[nodiscard]] std::string successor_problem(const PathString& file, std::string_view envelope);

}  // namespace vup
