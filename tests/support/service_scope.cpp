// Services a test registers are gone when it ends, and those a suite's set-up
// registers when the suite ends, so a binary's tests hold in any order, alone
// or together. Compiled into every suite that links the application.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/core/services/service_locator.h"

namespace {

class ServiceScope : public ::testing::EmptyTestEventListener {
  void OnTestSuiteStart(const ::testing::TestSuite&) override { suiteMark_ = ServiceLocator::registrationMark(); }
  void OnTestStart(const ::testing::TestInfo&) override { testMark_ = ServiceLocator::registrationMark(); }
  void OnTestEnd(const ::testing::TestInfo&) override { ServiceLocator::resetForTesting(testMark_); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { ServiceLocator::resetForTesting(suiteMark_); }

  std::uint64_t suiteMark_ = 0;
  std::uint64_t testMark_ = 0;
};

[[maybe_unused]] const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ServiceScope);
  return true;
}();

}  // namespace
