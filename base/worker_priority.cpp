/*
 * Sets the calling thread's nice value to 5, at most once per thread.
 */
#include "base/worker_priority.h"

#include <sys/resource.h>

namespace base {

void lowerThisThreadPriority() {
  constexpr int kWorkerNice = 5;
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  setpriority(PRIO_PROCESS, 0, kWorkerNice);
}

}  // namespace base
