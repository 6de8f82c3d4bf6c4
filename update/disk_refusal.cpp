/*
 * Builds the player-facing Outcome for a write the system refused, choosing sentence, code and
 * Cause from the WriteRefusal kind. Each sentence carries the system error in parentheses, so
 * error 5 reads "(error 5)". create_refused, placement_refused and write_refused only build the
 * Outcome. stop_with then logs it through the reporter as the run's stop.
 */
#include "update/disk_refusal.h"

namespace vup {
namespace {

std::string error_text(int error) { return "(error " + std::to_string(error) + ")"; }

// Begins with a space and is appended after a sentence's full stop, so it can be concatenated as
// is.
const char folder_access_advice[] =
    " Controlled Folder Access is on and may be blocking VelmoraUpdater: allow it in Windows Security, under "
    "Virus & threat protection, Ransomware protection, \"Allow an app through Controlled folder access\".";

// Like the advice above, it starts with a space and follows a finished sentence.
const char security_advice[] =
    " Restore it from your security software's quarantine and allow VelmoraUpdater there, then run VelmoraUpdater "
    "again.";

}  // namespace

Outcome create_refused(std::string_view folder, int error, WriteRefusal kind, bool folder_access_on,
                       const std::string& fallback) {
  // A security-software refusal wins over folder_access_on: it never adds the Controlled Folder
  // Access advice.
  if (kind == WriteRefusal::security_software) {
    return Outcome{code_write_failed,
                   "security software blocked a new file in " + std::string(folder) + " " + error_text(error) + "." +
                       security_advice,
                   Cause::security_software};
  }
  // Kinds other than security_software and no_rights use the caller's fallback followed by the
  // error in parentheses, with no cause.
  if (kind != WriteRefusal::no_rights) return Outcome{code_write_failed, fallback + " " + error_text(error), Cause::none};
  std::string message = "cannot write in " + std::string(folder) + ": this folder cannot be written with your rights " +
                        error_text(error) +
                        ". Keep the game in a folder you own (for example C:\\Games), then run VelmoraUpdater again.";
  // The advice is added only when Controlled Folder Access is on, after the sentence's own full
  // stop.
  if (folder_access_on) message += folder_access_advice;
  return Outcome{code_write_failed, std::move(message), Cause::no_rights};
}

Outcome placement_refused(std::string_view game_path, int error, WriteRefusal kind, std::string_view in_use_message) {
  const std::string path(game_path);
  switch (kind) {
    case WriteRefusal::held:
      // An empty in_use_message selects the default sentence. A given one replaces it whole, with
      // no path or error number added.
      return Outcome{code_in_use,
                     in_use_message.empty() ? path + " is in use. Close the game and run VelmoraUpdater again."
                                            : std::string(in_use_message),
                     Cause::none};
    case WriteRefusal::read_only:
      return Outcome{code_write_failed,
                     "cannot replace " + path + ": it is read-only and could not be made writable " +
                         error_text(error) + ". Clear \"Read-only\" in its Properties, then run VelmoraUpdater again.",
                     Cause::read_only};
    case WriteRefusal::security_software:
      return removed_by_security_software(game_path, error);
    case WriteRefusal::no_rights:
      return Outcome{code_write_failed,
                     "cannot replace " + path + ": it cannot be written with your rights " + error_text(error) +
                         ". Keep the game in a folder you own (for example C:\\Games), then run VelmoraUpdater again.",
                     Cause::no_rights};
    // Any other kind, disk_full included, gets a generic sentence with code 33 and no cause.
    default:
      return Outcome{code_write_failed, "cannot replace " + path + " " + error_text(error), Cause::none};
  }
}

Outcome removed_by_security_software(std::string_view game_path, int error) {
  std::string message = "security software removed or blocked " + std::string(game_path);
  // A zero error means the system gave none, so the sentence says the file went right after its
  // check instead of printing "(error 0)".
  message += error != 0 ? " " + error_text(error) + "." : " right after it was checked.";
  message += security_advice;
  return Outcome{code_write_failed, std::move(message), Cause::security_software};
}

Outcome write_refused(std::string_view game_path, int error, WriteRefusal kind, bool folder_access_on) {
  const std::string path(game_path);
  switch (kind) {
    case WriteRefusal::disk_full: {
      // Controlled Folder Access has been seen to block a write as a full disk.
      std::string message = "cannot write " + path + ": the disk is full " + error_text(error);
      // Without folder access the message ends at the error, with no full stop; with it, a full
      // stop comes first, then the advice.
      if (folder_access_on) message += "." + std::string(folder_access_advice);
      return Outcome{code_write_failed, std::move(message), Cause::none};
    }
    case WriteRefusal::security_software:
      return removed_by_security_software(game_path, error);
    case WriteRefusal::no_rights:
      // The path stands in as the folder. The empty fallback is never read, because create_refused
      // handles no_rights itself.
      return create_refused(path, error, kind, folder_access_on, {});
    default:
      return Outcome{code_write_failed, "cannot write " + path + " to the disk " + error_text(error), Cause::none};
  }
}

// reporter.stop receives only code and message. The cause is read before the outcome's message is
// moved, then set on the result.
Outcome stop_with(Reporter& reporter, Outcome outcome) {
  const Cause cause = outcome.cause;
  Outcome stopped = reporter.stop(outcome.code, std::move(outcome.message));
  stopped.cause = cause;
  return stopped;
}

}  // namespace vup
