/*
 * Tests the plain functions that turn the updater's events into what the window shows. Notices,
 * update and start results, progress snapshots, closing and the main button each rewrite one
 * ScreenState, and these cases pin down which fields each call changes and which it leaves alone.
 * in_phase builds a default state in one phase. The tests then preset fields to values that differ
 * from their defaults, so a field that was kept can be told apart from one that was reset. Closing
 * is checked to be final: once begin_closing has run, later calls leave the state as it was.
 */
#include "shell/screen_state.h"

#include <gtest/gtest.h>

namespace vup {
namespace {

// Only the phase differs from a default ScreenState, so a test starts from known defaults in
// whichever phase it needs.
ScreenState in_phase(Phase phase) {
  ScreenState s;
  s.phase = phase;
  return s;
}

// Before each notice the state holds a stale detail, an error and half progress, so the
// expectations show what each notice overwrites. The error is always cleared and the phase is
// never changed. Downloading keeps "old detail", while checking_file keeps only the file name from
// the path (Data/Maps/World.rk gives World.rk). The same code can read differently by phase:
// checking_list says "Checking the update..." while updating but "Checking the game files..."
// while starting.
TEST(ScreenStateTest, NoticesSetStatusAndDetailByPhase) {
  struct Case {
    Phase phase;
    NoticeCode code;
    const char* text;
    const char* status;
    const char* detail;
  } cases[] = {
      {Phase::updating, NoticeCode::checking_updates, "", "Checking for updates...", ""},
      {Phase::updating, NoticeCode::checking_list, "", "Checking the update...", ""},
      {Phase::starting, NoticeCode::checking_list, "", "Checking the game files...", ""},
      {Phase::updating, NoticeCode::checking_file, "Data/Maps/World.rk", "Checking files...", "World.rk"},
      {Phase::starting, NoticeCode::checking_file, "KSLv41.exe", "Checking the game files...", "KSLv41.exe"},
      {Phase::updating, NoticeCode::downloading, "Data/Music/Theme.rk", "Downloading Theme.rk", "old detail"},
      {Phase::updating, NoticeCode::finishing, "", "Finishing...", ""},
      {Phase::updating, NoticeCode::up_to_date, "", "Ready.", "The game files are up to date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    ScreenState s = in_phase(c.phase);
    s.detail = "old detail";
    s.error = true;
    s.progress = 0.5;
    apply_notice(s, c.code, c.text);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.detail, c.detail);
    EXPECT_FALSE(s.error);
    EXPECT_EQ(s.phase, c.phase);
  }
  // Progress is checked on a fresh state: checking_updates resets it to 0 and up_to_date sets it
  // to 1.
  ScreenState s;
  s.progress = 0.5;
  apply_notice(s, NoticeCode::checking_updates, "");
  EXPECT_EQ(s.progress, 0);
  apply_notice(s, NoticeCode::up_to_date, "");
  EXPECT_EQ(s.progress, 1);
}

TEST(ScreenStateTest, ResultsMoveToTheirPhase) {
  ScreenState s;
  // A default Outcome{} counts as success: the call returns true, moves to ready and stores the
  // given time as files_date.
  EXPECT_TRUE(apply_update_result(s, Outcome{}, 1772841600));
  EXPECT_EQ(s.phase, Phase::ready);
  EXPECT_EQ(s.status, "Ready.");
  EXPECT_EQ(s.detail, "The game files are up to date");
  EXPECT_EQ(s.progress, 1);
  EXPECT_EQ(s.files_date, 1772841600);

  ScreenState failed;
  // Code 20 gets its own status line, and the detail is the message with its first letter raised.
  EXPECT_FALSE(apply_update_result(failed, Outcome{20, "could not reach the update host (x). Try again later."}, 0));
  EXPECT_EQ(failed.phase, Phase::failed);
  EXPECT_EQ(failed.status, "Cannot reach the update server");
  EXPECT_EQ(failed.detail, "Could not reach the update host (x). Try again later.");
  EXPECT_TRUE(failed.error);

  ScreenState started = in_phase(Phase::starting);
  apply_start_result(started, Outcome{});
  EXPECT_EQ(started.phase, Phase::started);
  EXPECT_EQ(started.status, "Starting the game...");

  // A start declined with code 50 goes back to ready rather than failed. It keeps the progress at
  // 0.25 and leaves the button enabled, so the player can try again. The detail is a full sentence
  // that differs from the message's wording.
  ScreenState declined = in_phase(Phase::starting);
  declined.progress = 0.25;
  apply_start_result(declined, Outcome{50, "the game needs administrator permission"});
  EXPECT_EQ(declined.phase, Phase::ready);
  EXPECT_EQ(declined.status, "Ready.");
  EXPECT_EQ(declined.detail, "The game needs administrator permission to start.");
  EXPECT_TRUE(declined.error);
  EXPECT_EQ(declined.progress, 0.25);
  EXPECT_TRUE(button_enabled(declined.phase));

  // Code 24 during a start is a failure, with a status of its own.
  ScreenState refused = in_phase(Phase::starting);
  apply_start_result(refused, Outcome{24, "a file that is not part of the game is in the game folder: x.dll"});
  EXPECT_EQ(refused.phase, Phase::failed);
  EXPECT_EQ(refused.status, "An unknown file was found");
}

// failure_detail raises the first byte only when it is a to z. An empty message becomes "Out of
// memory". Digits, quotes and a non-ASCII first byte pass through unchanged.
TEST(ScreenStateTest, FailureDetailRaisesOnlyAnAsciiLowerCaseFirstLetter) {
  struct Case {
    const char* message;
    const char* detail;
  } cases[] = {
      {"cannot find the game folder", "Cannot find the game folder"},
      {"", "Out of memory"},
      {"Already capital", "Already capital"},
      {"3 files failed", "3 files failed"},
      {"\"quoted\" text", "\"quoted\" text"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"z", "Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(failure_detail(c.message), c.detail);
  }
}

TEST(ScreenStateTest, ClosingIsFinal) {
  ScreenState s;
  begin_closing(s);
  s.options_open = false;
  // The snapshot is taken after begin_closing. None of the calls below may change the phase,
  // status, progress or files_date, and the detail stays on the closing sentence. The update
  // result also returns false.
  const ScreenState before = s;
  apply_notice(s, NoticeCode::downloading, "a.rk");
  EXPECT_FALSE(apply_update_result(s, Outcome{}, 1772841600));
  apply_start_result(s, Outcome{});
  DownloadProgress p;
  p.bytes_done = 5;
  p.bytes_total = 10;
  apply_progress(s, p);
  EXPECT_EQ(press_main_button(s), ButtonAction::nothing);
  EXPECT_EQ(s.phase, Phase::closing);
  EXPECT_EQ(s.status, before.status);
  EXPECT_EQ(s.detail, "The update carries on the next time you start VelmoraUpdater.");
  EXPECT_EQ(s.progress, before.progress);
  EXPECT_EQ(s.files_date, 0);
}

// begin_closing sets the status to "Stopping...", closes the options screen and clears the error
// flag.
TEST(ScreenStateTest, ClosingClosesTheOptionsScreen) {
  ScreenState s;
  s.options_open = true;
  s.error = true;
  begin_closing(s);
  EXPECT_EQ(s.status, "Stopping...");
  EXPECT_FALSE(s.options_open);
  EXPECT_FALSE(s.error);
}

// Progress is bytes_done over bytes_total, capped at 1: 150 of 100 gives 1.0, and a total of 0
// counts as done (1.0) instead of dividing by zero. The detail is whatever progress_text makes of
// the same snapshot.
TEST(ScreenStateTest, ProgressIsClampedAndTextual) {
  struct Case {
    std::uint64_t done, total;
    double progress;
  } cases[] = {{0, 100, 0.0}, {50, 100, 0.5}, {150, 100, 1.0}, {0, 0, 1.0}};
  for (const Case& c : cases) {
    ScreenState s;
    s.error = true;
    DownloadProgress p;
    p.bytes_done = c.done;
    p.bytes_total = c.total;
    p.file_number = 3;
    p.file_count = 9;
    apply_progress(s, p);
    EXPECT_DOUBLE_EQ(s.progress, c.progress);
    EXPECT_FALSE(s.error);
    EXPECT_EQ(s.detail, progress_text(p));
  }
}

// Caption and enabled depend only on the phase. Pressing returns an action and may move the phase.
// In confirm_install, mode here starts updating at once, while mode elsewhere stays in
// confirm_install and leaves the install to whoever handles that action.
TEST(ScreenStateTest, MainButtonByPhase) {
  struct Case {
    Phase phase;
    InstallMode mode;
    ButtonAction action;
    Phase after;
    const char* caption;
    bool enabled;
  } cases[] = {
      {Phase::confirm_install, InstallMode::here, ButtonAction::install_here, Phase::updating, "Install", true},
      {Phase::confirm_install, InstallMode::elsewhere, ButtonAction::install_elsewhere, Phase::confirm_install,
       "Install", true},
      {Phase::updating, InstallMode::here, ButtonAction::nothing, Phase::updating, "Play", false},
      {Phase::ready, InstallMode::here, ButtonAction::start_game, Phase::starting, "Play", true},
      {Phase::starting, InstallMode::here, ButtonAction::nothing, Phase::starting, "Play", false},
      {Phase::failed, InstallMode::here, ButtonAction::update, Phase::updating, "Retry", true},
      {Phase::closing, InstallMode::here, ButtonAction::nothing, Phase::closing, "Play", false},
      {Phase::started, InstallMode::here, ButtonAction::nothing, Phase::started, "Play", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    EXPECT_STREQ(button_caption(c.phase), c.caption);
    EXPECT_EQ(button_enabled(c.phase), c.enabled);
    ScreenState s = in_phase(c.phase);
    s.install_mode = c.mode;
    s.status = "Install the game?";
    s.detail = "some detail";
    s.error = true;
    s.progress = 0.7;
    const ScreenState before = s;
    EXPECT_EQ(press_main_button(s), c.action);
    EXPECT_EQ(s.phase, c.after);
    // When the press does nothing, or hands the install elsewhere, the status and detail must be
    // untouched. Every other action clears the detail.
    if (c.action == ButtonAction::nothing || c.action == ButtonAction::install_elsewhere) {
      EXPECT_EQ(s.status, before.status);
      EXPECT_EQ(s.detail, before.detail);
      continue;
    }
    EXPECT_EQ(s.detail, "");
    if (c.action == ButtonAction::start_game) {
      EXPECT_EQ(s.status, "Checking the game files...");
    }
    // Retry from failed also clears the error and resets progress to 0, just as a fresh check
    // does.
    if (c.action == ButtonAction::update) {
      EXPECT_EQ(s.status, "Checking for updates...");
      EXPECT_FALSE(s.error);
      EXPECT_EQ(s.progress, 0);
    }
  }
}

}  // namespace
}  // namespace vup
