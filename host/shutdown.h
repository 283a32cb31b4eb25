// How the program ends: SIGTERM and SIGINT close the window as its close
// button does, and once the event loop is over the rest of the shut-down has
// a few seconds before the process ends without it.
//
//   host::closeOnTerminateSignals(&window);
//   return host::runUntilClosed(&instance);
#pragma once

#include <chrono>

class QWidget;

namespace host {

class SingleInstance;

// What is left after the event loop (freeing, ending helper threads) takes a
// moment; only work stuck in a file or the print system takes longer.
inline constexpr std::chrono::milliseconds kShutdownLimit{2000};

// SIGTERM and SIGINT close `window` on the UI thread. Once per process.
void closeOnTerminateSignals(QWidget* window);

// Runs the event loop until the application quits and returns the exit code
// (0, or 1 when the loop ended with another code). Everything stored is
// written as the loop ends; then `instance` lets the next start in, and from
// then on the process ends within `limit`, however long the objects still to
// be destroyed wait for their threads (a thread stuck in a file on a share
// that stopped answering may keep the process for longer still).
int runUntilClosed(SingleInstance* instance = nullptr, std::chrono::milliseconds limit = kShutdownLimit);

}  // namespace host
