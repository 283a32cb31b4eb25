// Time for the print workflow's waits and delayed work (job polling, the
// preparer's debounce, the clean-up 300 s after a print): the application's
// clock, replaceable so that tests can move time by hand instead of waiting.
#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/services/clock.h"

using PrintClock = Clock;

// Gives the event loop one turn before going on.
QCoro::Task<void> yieldToEventLoop();
