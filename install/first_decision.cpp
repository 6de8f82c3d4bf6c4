/*
 * Chooses the installer's first step from a folder check, with the texts and target the window
 * shows, and answers whether the folder changed under a prompt and whether a retry installs.
 */
#include "install/first_decision.h"

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "fs/path_rules.h"
#include "fs/utf8_path.h"

namespace vup {
namespace {

// Every prompt names the folder it would download into and targets it.
FirstDecision prompt(FirstStep step, const PathString& folder, const char* heading) {
  FirstDecision decision;
  decision.step = step;
  decision.status = heading;
  decision.detail = "The game will be downloaded into: " + path_to_utf8(folder);
  decision.target = folder;
  return decision;
}

}  // namespace

FirstDecision decide_first_step(const FolderCheck& check, bool install_mode) {
  FirstDecision decision;
  decision.target = check.target;
  // Cannot-hold wins over the kind; the check's own message becomes the detail.
  if (check.cannot_hold) {
    decision.step = FirstStep::cannot_hold;
    decision.status = "This folder can't hold the game";
    decision.detail = check.message;
    return decision;
  }
  switch (check.kind) {
    case FolderKind::game:
      decision.step = FirstStep::update;
      decision.status = "Checking for updates...";
      return decision;
    // Falls through to install_here below, as updater_alone and install_moved do in install mode.
    case FolderKind::install_started:
      break;
    case FolderKind::updater_alone:
    case FolderKind::install_moved:
      // A folder holding only the program, started with --install, goes straight to install_here;
      // without it the player is asked first.
      if (install_mode) break;
      return prompt(FirstStep::prompt_here, check.target,
                    check.kind == FolderKind::install_moved ? "Finish installing the game?" : "Install the game?");
    case FolderKind::other:
      // The heading says "Finish" when the subfolder holds an unfinished install.
      return prompt(FirstStep::prompt_elsewhere, check.target,
                    check.unfinished_subfolder ? "Finish installing the game?" : "Install the game?");
  }
  decision.step = FirstStep::install_here;
  decision.status = "Checking for updates...";
  return decision;
}

bool folder_changed(const FolderCheck& prompted, const FolderCheck& now) {
  return now.cannot_hold || now.kind != prompted.kind || now.target != prompted.target;
}

bool retry_runs_install(bool install_started, bool game_executable_present) {
  return install_started && !game_executable_present;
}

bool game_executable_present(const PathString& game_folder) {
  return file_stat(child_path(game_folder, game_executable)).has_value();
}

}  // namespace vup
