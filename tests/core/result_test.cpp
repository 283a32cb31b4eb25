/*
 * Exercises Result, which holds either a value or an AppError, through its ways of being read:
 * fold, data, error and value. The same outcome is seen both as a success and as a failure, and
 * equality is checked last, for plain errors and for results wrapping them.
 */
#include <gtest/gtest.h>

#include "app/core/models/result.h"

// Both counters are checked after each fold, so running the wrong handler as well would show even
// when the returned text is right. After the two folds each counter stands at 1.
TEST(Result, FoldCallsExactlyOneHandler) {
  Result<int> ok = Success{7};
  Result<int> bad = Failure{GenericError("Failed to read: gone")};
  int failures = 0, successes = 0;
  auto onFailure = [&](const AppError& e) {
    ++failures;
    return e.message;
  };
  auto onSuccess = [&](int v) {
    ++successes;
    return QString::number(v);
  };
  EXPECT_EQ(ok.fold(onFailure, onSuccess), "7");
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(bad.fold(onFailure, onSuccess), "Failed to read: gone");
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(failures, 1);

  // Without a value to pass on, the success handler takes no argument.
  Result<void> done = Result<void>::success();
  EXPECT_TRUE(done.fold([](const AppError&) { return false; }, [] { return true; }));
}

TEST(Result, DataAndErrorAreAbsentNotErrors) {
  Result<QString> ok = Success{QStringLiteral("x")};
  Result<QString> bad = Failure{ImageError("Cannot decode")};
  EXPECT_TRUE(ok.isSuccess());
  EXPECT_EQ(ok.data(), "x");
  EXPECT_EQ(ok.error(), std::nullopt);
  EXPECT_TRUE(bad.isFailure());
  EXPECT_EQ(bad.data(), std::nullopt);
  // Stops the test here if there is no error, because the next lines dereference it.
  ASSERT_TRUE(bad.error());
  EXPECT_EQ(bad.error()->kind, AppError::Kind::Image);
  EXPECT_EQ(bad.error()->code, std::nullopt);
  EXPECT_EQ(bad.error()->details, std::nullopt);
  // Unlike data(), which gives nullopt on a failure, value() throws.
  EXPECT_THROW(bad.value(), std::logic_error);
}

TEST(Result, ErrorsAreEqualByKindMessageCodeAndDetails) {
  EXPECT_NE(GenericError("same"), ImageError("same"));
  EXPECT_NE(FileSystemError("same"), PrintError("same"));
  EXPECT_EQ(PrintError("Export failed", QStringLiteral("EXPORT_ERROR")),
            PrintError("Export failed", QStringLiteral("EXPORT_ERROR")));
  // Kind and message agree here; the code alone makes the two differ.
  EXPECT_NE(GenericError("a", QStringLiteral("GRID_ERROR")), GenericError("a"));
  AppError withDetails = GenericError("a");
  withDetails.details = QVariant(3);
  EXPECT_NE(withDetails, GenericError("a"));

  EXPECT_EQ(Result<int>(Failure{GenericError("x")}), Result<int>(Failure{GenericError("x")}));
  EXPECT_NE(Result<int>(Failure{GenericError("x")}), Result<int>(Failure{ImageError("x")}));
  EXPECT_NE(Result<int>(Success{1}), Result<int>(Failure{GenericError("1")}));
}
