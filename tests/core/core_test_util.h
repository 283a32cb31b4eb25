// Helpers for the application-core suites.
#pragma once

#include <QCoreApplication>
#include <exception>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

#include "app/core/localization/app_locale.h"
#include "app/core/services/service_locator.h"
#include "tests/support/test_util.h"

namespace coretest {

// Runs the event loop until `task` finished; rethrows its failure.
template <class T>
T await(QCoro::Task<T> task) {
  std::exception_ptr failure;
  bool done = false;
  std::optional<std::conditional_t<std::is_void_v<T>, int, T>> value;
  auto run = [&]() -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
        value = 0;
      } else {
        value = co_await task;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  };
  auto runner = run();
  // Real work on a busy machine can take long: the limit only ends a hang.
  if (!testutil::waitUntil([&] { return done; })) throw std::runtime_error("the task did not finish");
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// An empty registry and Hebrew, before and after each test.
class CleanState {
 public:
  CleanState() { reset(); }
  ~CleanState() { reset(); }

 private:
  static void reset() {
    ServiceLocator::resetForTesting();
    AppLocale::setEnglish(false);
  }
};

}  // namespace coretest
