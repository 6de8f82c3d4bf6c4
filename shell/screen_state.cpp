/*
 * Moves one ScreenState between phases: worker notices, progress, update and start results, the
 * main button and closing each rewrite its phase, status and detail lines, error flag and progress
 * bar. Every function fed by the worker returns at once in the closing phase, so the "Stopping..."
 * lines stay until the window goes. show_phase is the shared setter that show_failure,
 * enter_failed and begin_closing build on. press_main_button turns a press into a phase change
 * plus the ButtonAction the caller must carry out, and it acts only in the three phases that
 * button_enabled reports.
 */
#include "shell/screen_state.h"

#include <algorithm>

namespace vup {
namespace {

// Text after the last '/', or the whole text when there is none: "data/maps/a.pak" gives "a.pak",
// and a trailing '/' gives an empty string.
std::string_view last_component(std::string_view game_path) {
  const std::size_t slash = game_path.rfind('/');
  return slash == std::string_view::npos ? game_path : game_path.substr(slash + 1);
}

// The status is the code's short text, and the message goes through failure_detail.
void enter_failed(ScreenState& screen, const Outcome& outcome) {
  show_failure(screen, outcome_short_text(outcome.code), failure_detail(outcome.message));
}

}  // namespace

// Leaves error and progress as they are; the failed case of press_main_button clears them itself.
void enter_checking_updates(ScreenState& screen) {
  screen.phase = Phase::updating;
  screen.status = status_checking_updates;
  screen.detail.clear();
}

// An empty message becomes "out of memory", so detail[0] below always exists; "could not reach the
// host" becomes "Could not reach the host".
std::string failure_detail(std::string_view message) {
  std::string detail(message.empty() ? std::string_view("out of memory") : message);
  if (detail[0] >= 'a' && detail[0] <= 'z') detail[0] = static_cast<char>(detail[0] - 'a' + 'A');
  return detail;
}

void apply_notice(ScreenState& screen, NoticeCode code, std::string_view text) {
  if (screen.phase == Phase::closing) return;
  // Every notice clears error, so a failure from an earlier attempt no longer marks the detail
  // line.
  screen.error = false;
  // The start task's pre-launch check sends the same notices as an update run, so in starting they
  // read as checking the game files.
  const bool checking_game = screen.phase == Phase::starting;
  switch (code) {
    case NoticeCode::checking_updates:
      screen.status = status_checking_updates;
      screen.detail.clear();
      screen.progress = 0;
      break;
    case NoticeCode::checking_list:
      screen.status = checking_game ? "Checking the game files..." : "Checking the update...";
      screen.detail.clear();
      break;
    case NoticeCode::checking_file:
      screen.status = checking_game ? "Checking the game files..." : "Checking files...";
      screen.detail = last_component(text);
      break;
    // Only the status changes here; the detail line is left to apply_progress.
    case NoticeCode::downloading:
      screen.status = "Downloading ";
      screen.status += last_component(text);
      break;
    case NoticeCode::finishing:
      screen.status = "Finishing...";
      screen.detail.clear();
      break;
    case NoticeCode::up_to_date:
      screen.status = status_ready;
      screen.detail = detail_up_to_date;
      screen.progress = 1;
      break;
  }
}

// False while closing or on failure, so the caller runs the install success step only for a run
// that the screen shows as ready.
bool apply_update_result(ScreenState& screen, const Outcome& outcome, std::int64_t files_date) {
  if (screen.phase == Phase::closing) return false;
  if (outcome.code != code_success) {
    enter_failed(screen, outcome);
    return false;
  }
  show_phase(screen, Phase::ready, status_ready, detail_up_to_date, false);
  screen.progress = 1;
  screen.files_date = files_date;
  return true;
}

// A declined elevation goes back to ready with error set, so Play stays enabled with the reason
// underneath; any other failure enters failed.
void apply_start_result(ScreenState& screen, const Outcome& outcome) {
  if (screen.phase == Phase::closing) return;
  if (outcome.code == code_success) {
    screen.phase = Phase::started;
    screen.status = "Starting the game...";
    screen.detail.clear();
  } else if (outcome.code == code_elevation_declined) {
    screen.phase = Phase::ready;
    screen.status = status_ready;
    screen.detail = "The game needs administrator permission to start.";
    screen.error = true;
  } else {
    enter_failed(screen, outcome);
  }
}

void apply_progress(ScreenState& screen, const DownloadProgress& progress) {
  if (screen.phase == Phase::closing) return;
  // A zero total gives a full bar instead of dividing by zero; 250 of 1000 bytes gives 0.25, and
  // more bytes done than the total is held at 1.
  screen.progress = progress.bytes_total == 0
                        ? 1.0
                        : std::clamp(static_cast<double>(progress.bytes_done) / static_cast<double>(progress.bytes_total),
                                     0.0, 1.0);
  screen.detail = progress_text(progress);
  screen.error = false;
}

// install_elsewhere leaves the screen untouched while the copy takes over; failed also resets
// error and the bar for the new run; phases with a disabled button do nothing.
ButtonAction press_main_button(ScreenState& screen) {
  switch (screen.phase) {
    case Phase::confirm_install:
      if (screen.install_mode == InstallMode::elsewhere) return ButtonAction::install_elsewhere;
      enter_checking_updates(screen);
      return ButtonAction::install_here;
    case Phase::ready:
      screen.phase = Phase::starting;
      screen.status = "Checking the game files...";
      screen.detail.clear();
      screen.error = false;
      return ButtonAction::start_game;
    case Phase::failed:
      enter_checking_updates(screen);
      screen.error = false;
      screen.progress = 0;
      return ButtonAction::update;
    default:
      return ButtonAction::nothing;
  }
}

void begin_closing(ScreenState& screen) {
  show_phase(screen, Phase::closing, "Stopping...", "The update carries on the next time you start VelmoraUpdater.",
             false);
  screen.options_open = false;
}

void show_failure(ScreenState& screen, std::string_view status, std::string_view message) {
  show_phase(screen, Phase::failed, status, message, true);
}

void show_phase(ScreenState& screen, Phase phase, std::string_view status, std::string_view detail, bool error) {
  screen.phase = phase;
  screen.status = status;
  screen.detail = detail;
  screen.error = error;
}

// The same three phases that press_main_button acts on.
bool button_enabled(Phase phase) {
  return phase == Phase::confirm_install || phase == Phase::ready || phase == Phase::failed;
}

const char* button_caption(Phase phase) {
  // Every phase other than these two reads "Play", whether or not the button is enabled.
  if (phase == Phase::failed) return "Retry";
  if (phase == Phase::confirm_install) return "Install";
  return "Play";
}

}  // namespace vup
