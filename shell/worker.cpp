/*
 * Runs long tasks on one thread: post() stores a single pending task under mutex_ and wakes the
 * thread, run() takes it, and run_task wraps the outcome in a WorkerMessage that goes to the
 * window through the view. folder_ is written by an update run and read by the next start, both on
 * the worker thread. stop_ reaches a running task as its stop flag, while quit_ ends the wait
 * loop; stop_and_join sets both. EngineTasks forwards to the engine's run functions with its
 * stored settings.
 */
#include "shell/worker.h"

#include <exception>
#include <system_error>

#include "shell/com_apartment.h"
#include "update/start_game.h"
#include "update/update_run.h"

namespace vup {

Outcome EngineTasks::update(UpdateView& view, const std::atomic<bool>& stop, UpdatedFolder& folder,
                            bool installing) {
  return run_update_task(view, stop, folder, installing, settings_);
}

Outcome EngineTasks::start_game(UpdateView& view, const UpdatedFolder& folder, const std::atomic<bool>& stop) {
  return run_start_game_task(view, folder, stop);
}

bool Worker::start(std::string& error) {
  try {
    // std::thread's constructor throws std::system_error when no thread can be made.
    thread_ = std::thread([this] { run(); });
    return true;
  } catch (const std::system_error& e) {
    error = e.what();
    return false;
  }
}

void Worker::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    pending_ = task;
    busy_.exchange(true);
  }
  wake_.notify_one();
}

void Worker::stop_and_join() {
  if (!thread_.joinable()) return;
  // stop_ is set first so that a running task gives up at its next check; quit_ then ends the loop
  // and join waits for it.
  stop_.store(true);
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Worker::run() {
  for (;;) {
    Task task = Task::none;
    {
      std::unique_lock lock(mutex_);
      // The predicate covers spurious wake-ups and a task posted before the thread began to wait.
      wake_.wait(lock, [this] { return quit_ || pending_ != Task::none; });
      // quit wins over a pending task, which is then dropped.
      if (quit_) return;
      task = pending_;
      pending_ = Task::none;
    }
    try {
      std::unique_ptr<WorkerMessage> message = run_task(task);
      busy_.exchange(false);
      view_.post_record(std::move(message));
    } catch (...) {
      // Only running out of memory gets here; the task is lost, the thread goes on.
      busy_.exchange(false);
    }
  }
}

std::unique_ptr<WorkerMessage> Worker::run_task(Task task) {
  auto message = std::make_unique<WorkerMessage>();
  // Any other task is the start; run() never passes none here.
  if (task == Task::update || task == Task::install) {
    message->kind = MessageKind::update_finished;
    message->outcome = tasks_.update(view_, stop_, folder_, task == Task::install);
    // A folder that is not usable reports 0 and no launcher change or refusal.
    message->files_date = folder_.usable() ? folder_.seq : 0;
    message->launcher_replaced = folder_.usable() && folder_.launcher_replaced;
    if (folder_.usable()) message->text = folder_.launcher_refusal;
  } else {
    // The game starts through the shell, whose extensions need COM on the
    // calling thread, apartment-threaded.
    const ComApartment apartment;
    message->kind = MessageKind::start_finished;
    message->outcome = tasks_.start_game(view_, folder_, stop_);
  }
  return message;
}

}  // namespace vup
