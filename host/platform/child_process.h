// Runs a helper program as a hidden child: argument vector (never a shell), output drained, lower priority, a limit on
// how long it may go without progress.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::platform {

struct ChildRequest {
  std::string program;            // path of the executable, used as given
  std::vector<std::string> args;  // arguments after the program name
  int niceIncrement = 10;         // added to the host's nice value in the child
  // A child that shows no progress for this long is taken as hung and killed;
  // one that keeps making progress runs as long as its work takes.
  std::chrono::milliseconds stallLimit{std::chrono::minutes(10)};
  // Whether a line of the child's output (its first 256 bytes) is progress;
  // empty: every line is.
  std::function<bool(std::string_view line)> isProgress;
  // The clock the limit is measured on; empty: the steady clock. Tests move it by hand.
  std::function<std::chrono::steady_clock::time_point()> now;
  // Checked while the child runs; when it turns true the child is killed.
  const std::atomic<bool>* stop = nullptr;
  std::size_t maxOutputBytes = 1 << 20;  // kept of the child's output; the rest is read and dropped
};

struct ChildOutcome {
  enum class Status {
    Exited,       // ended on its own; exitCode holds its code
    Signalled,    // ended by a signal (a crash); signal holds it
    Stalled,      // no progress within the limit: killed
    Stopped,      // killed because `stop` turned true
    StartFailed,  // could not be started; error says why
  };
  Status status = Status::StartFailed;
  int exitCode = -1;
  int signal = 0;
  std::string output;  // standard output and error, interleaved as written
  std::string error;
};

// Starts the child with standard input from /dev/null and both output streams
// into one pipe that is drained while it runs, so a talkative child never
// stalls. The child gets a process group of its own; when it stalls or is stopped the
// whole group is killed, so helpers it started cannot keep the pipe open.
// Blocks the calling thread until the child has ended.
ChildOutcome runChild(const ChildRequest& request);

}  // namespace host::platform
