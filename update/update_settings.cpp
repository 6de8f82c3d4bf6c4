/*
 * Builds the settings from the compiled-in server and keys plus this program's own path; the game
 * folder stays empty, meaning the program's folder.
 */
#include "update/update_settings.h"

#include "build_config.h"
#include "fs/file_primitives.h"

namespace vup {

UpdateSettings builtin_update_settings() {
  UpdateSettings settings;
  settings.update_url = build_config::update_url;
  settings.public_key = build_config::public_key;
  settings.running_program = program_path();
  settings.next_public_key = build_config::next_public_key;
  return settings;
}

}  // namespace vup
