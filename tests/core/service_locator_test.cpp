/*
 * Covers the life of services in ServiceLocator: registering them ready-made or through a factory,
 * looking them up, refusing a second registration, and deleting them. The registry is shared by
 * the tests through static calls, so each one holds a CleanState while it works. Small named types
 * report their own destruction, which lets the last test compare the order of deletion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/services/service_locator.h"
#include "tests/core/core_test_util.h"

namespace {

// While this is set, destructors of Named append to the vector it points to. Null means nothing is
// recorded, which is the case in the tests that don't look at deletion.
std::vector<std::string>* gDeleted = nullptr;

struct Named {
  explicit Named(std::string n) : name(std::move(n)) {}
  ~Named() {
    if (gDeleted) gDeleted->push_back(name);
  }
  std::string name;
};
struct First : Named {
  First() : Named("first") {}
};
struct Second : Named {
  Second() : Named("second") {}
};
struct Lazy : Named {
  Lazy() : Named("lazy") {}
};
struct NeverRegistered {};

}  // namespace

TEST(ServiceLocator, EagerAndLazyInstances) {
  coretest::CleanState clean;
  auto first = std::make_unique<First>();
  // Taken before the move, since the unique_ptr is empty afterwards; it proves that get returns
  // the very object handed over.
  First* raw = first.get();
  ServiceLocator::registerSingleton(std::move(first));
  int made = 0;
  ServiceLocator::registerLazySingleton<Lazy>([&] {
    ++made;
    return std::make_unique<Lazy>();
  });

  EXPECT_EQ(&ServiceLocator::get<First>(), raw);
  EXPECT_TRUE(ServiceLocator::isRegistered<Lazy>());
  EXPECT_EQ(made, 0);  // registered, not made
  Lazy* lazy = &ServiceLocator::get<Lazy>();
  EXPECT_EQ(ServiceLocator::tryGet<Lazy>(), lazy);
  EXPECT_EQ(made, 1);
}

TEST(ServiceLocator, UnregisteredTypeThrowsACatchableErrorOrGivesNull) {
  coretest::CleanState clean;
  EXPECT_FALSE(ServiceLocator::isRegistered<NeverRegistered>());
  EXPECT_EQ(ServiceLocator::tryGet<NeverRegistered>(), nullptr);
  try {
    ServiceLocator::get<NeverRegistered>();
    FAIL() << "no error";
  } catch (const ServiceNotRegistered& e) {
    EXPECT_NE(std::string(e.what()).find("NeverRegistered"), std::string::npos) << e.what();
  }
}

TEST(ServiceLocator, NothingIsReplaced) {
  coretest::CleanState clean;
  ServiceLocator::registerSingleton(std::make_unique<First>());
  First* kept = &ServiceLocator::get<First>();
  EXPECT_THROW(ServiceLocator::registerSingleton(std::make_unique<First>()), std::logic_error);
  EXPECT_THROW(ServiceLocator::registerLazySingleton<First>([] { return std::make_unique<First>(); }),
               std::logic_error);
  // The two refused registrations left the first object in place, at the same address.
  EXPECT_EQ(&ServiceLocator::get<First>(), kept);
}

TEST(ServiceLocator, AFailingFactoryCanBeRetried) {
  coretest::CleanState clean;
  int calls = 0;
  ServiceLocator::registerLazySingleton<Lazy>([&]() -> std::unique_ptr<Lazy> {
    // The first call throws and the second succeeds, so a failed attempt must leave the factory
    // registered.
    if (++calls == 1) throw std::runtime_error("not yet");
    return std::make_unique<Lazy>();
  });
  EXPECT_THROW(ServiceLocator::get<Lazy>(), std::runtime_error);
  EXPECT_NO_THROW(ServiceLocator::get<Lazy>());
  EXPECT_EQ(calls, 2);
}

TEST(ServiceLocator, ResetDeletesNewestFirst) {
  std::vector<std::string> deleted;
  gDeleted = &deleted;
  {
    // Leaving this inner block destroys the guard, and the deletions happen while the vector can
    // still record them.
    coretest::CleanState clean;
    ServiceLocator::registerLazySingleton<Lazy>([] { return std::make_unique<Lazy>(); });
    ServiceLocator::registerSingleton(std::make_unique<First>());
    ServiceLocator::registerSingleton(std::make_unique<Second>());
    // Lazy is registered first but created last. Its place at the head of the expected list shows
    // that creation order counts, not registration order.
    ServiceLocator::get<Lazy>();  // made last
  }
  // Cleared before the local vector goes away, so that later destructors don't write through a
  // dangling pointer.
  gDeleted = nullptr;
  EXPECT_EQ(deleted, (std::vector<std::string>{"lazy", "second", "first"}));
  EXPECT_FALSE(ServiceLocator::isRegistered<First>());
}
