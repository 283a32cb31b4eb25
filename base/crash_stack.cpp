#include "base/crash_stack.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <initializer_list>
#include <sys/syscall.h>
#include <unistd.h>

namespace base {
namespace {

void put(const char* text) {
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Decimal or hexadecimal without the C library's formatting, which may take locks.
void putNumber(std::uintptr_t value, unsigned base) {
  char digits[32];
  int at = sizeof digits;
  digits[--at] = '\0';
  do {
    digits[--at] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0 && at > 0);
  if (base == 16) put("0x");
  put(digits + at);
}

const char* nameOf(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGABRT:
      return "SIGABRT";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    default:
      return "signal";
  }
}

void onCrash(int signal, siginfo_t* info, void*) {
  put("\n*** FATAL: ");
  put(nameOf(signal));
  if (signal != SIGABRT && info) {
    put(" at ");
    putNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
  }
  put(" in thread ");
  putNumber(static_cast<std::uintptr_t>(::syscall(SYS_gettid)), 10);
  put(" (process ");
  putNumber(static_cast<std::uintptr_t>(::getpid()), 10);
  put("); stack:\n");
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  // The handler was reset as it ran: the signal now ends the process as it
  // would have (a core file where the system keeps them).
  ::raise(signal);
}

}  // namespace

void writeStackOnCrash() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return;  // the sanitizer's own report says more
#else
  // The first backtrace loads the unwinder; not inside the handler.
  void* warm[1];
  ::backtrace(warm, 1);
  // A stack that overflowed leaves no room for the handler on it.
  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = &onCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
  for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) ::sigaction(signal, &action, nullptr);
#endif
}

}  // namespace base
