// A release that turns a file into a folder or a folder into a file: what the
// older release installed stands in the way of the new one, and goes when it is
// still just as the updater installed it.
#pragma once

#include <string>
#include <vector>

#include "fs/game_folder.h"
#include "manifest/manifest.h"
#include "manifest/update_state.h"
#include "update/reporter.h"
#include "update/update_steps.h"

namespace vup {

// Removes `obstacle` (a file, or a folder with everything in it) when every file
// in it is one the state records, unchanged since (size and time, else SHA-256),
// and not listed by `entries`; then the folders it emptied, and flushes every
// folder it changed. True when the way is clear. False with nothing removed and,
// in `refusal`, the sentence that names what stays in the way and asks the player
// to move it away.
[[nodiscard]] bool clear_obstacle(Reporter& reporter, const PathString& game_folder,
                                  const GameFolderInspector::Obstacle& obstacle,
                                  const quillfen::updater::UpdateState& state,
                                  const std::vector<quillfen::updater::FileEntry>& entries, std::string& refusal,
                                  const RemovalSteps& steps = RemovalSteps());

}  // namespace vup
