// Puts a worker thread below the UI thread's priority, so that a busy machine,
// or the application's own decoders and page jobs, still give the window its turns.
#pragma once

namespace base {

// Once per calling thread; Linux keeps a nice value per thread, so only the
// caller changes, and the threads and child processes it starts inherit it.
void lowerThisThreadPriority();

}  // namespace base
