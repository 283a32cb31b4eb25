// A crash writes its stack to the standard error (the program's log) before
// the process ends, so that one seen once on an operator's machine can be
// traced: addr2line on the offsets the lines give.
#pragma once

namespace base {

// Installs the handler for SIGSEGV, SIGBUS, SIGABRT, SIGFPE and SIGILL. Once,
// early in main. The handler uses only calls that are safe in a signal
// handler, then lets the signal end the process as it would have.
void writeStackOnCrash();

}  // namespace base
