// The outcome of an operation that can fail: Success with its value, or
// Failure with an AppError. Services return it instead of throwing to screens.
//
//   Result<ImageItem> r = ...;
//   if (r.isFailure()) showError(r.error()->message);
//   return Success(item);                       // Result<T> from a value
//   return Failure(GenericError("Failed to ...: " + why));
//   return Result<void>::success();             // no value
#pragma once

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/core/models/app_error.h"

template <class T>
struct Success {
  T data;
};
Success()->Success<std::monostate>;
template <class T>
Success(T) -> Success<T>;

struct Failure {
  AppError error;
};

template <class T>
class Result {
 public:
  // The value a Success holds: std::monostate for Result<void>.
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  Result(Success<Value> s) : v_(std::in_place_index<0>, std::move(s.data)) {}  // NOLINT: implicit on purpose
  template <class U>
    requires(!std::is_same_v<U, Value> && std::is_constructible_v<Value, U>)
  Result(Success<U> s) : v_(std::in_place_index<0>, Value(std::move(s.data))) {}  // NOLINT
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f.error)) {}  // NOLINT

  static Result success(Value data = Value()) { return Result(Success<Value>{std::move(data)}); }
  static Result failure(AppError error) { return Result(Failure{std::move(error)}); }

  bool isSuccess() const { return v_.index() == 0; }
  bool isFailure() const { return v_.index() == 1; }

  // The value of a Success; nullopt for a Failure.
  std::optional<Value> data() const {
    if (isSuccess()) return std::get<0>(v_);
    return std::nullopt;
  }
  // The error of a Failure; nullopt for a Success.
  std::optional<AppError> error() const {
    if (isFailure()) return std::get<1>(v_);
    return std::nullopt;
  }
  // The value of a Success without a copy; asking a Failure is a programming error.
  const Value& value() const {
    if (!isSuccess()) throw std::logic_error("Result::value() of a Failure: " + std::get<1>(v_).message.toStdString());
    return std::get<0>(v_);
  }

  // Calls exactly one handler: onFailure with the error, or onSuccess with the
  // value (without arguments for Result<void>), and returns what it returns.
  template <class OnFailure, class OnSuccess>
  auto fold(OnFailure&& onFailure, OnSuccess&& onSuccess) const {
    if (isFailure()) return onFailure(std::get<1>(v_));
    if constexpr (std::is_void_v<T>) {
      return onSuccess();
    } else {
      return onSuccess(std::get<0>(v_));
    }
  }

  // Two Failures are equal when their errors are; two Successes when their values are.
  bool operator==(const Result& other) const
    requires std::equality_comparable<Value>
  {
    return v_ == other.v_;
  }

 private:
  std::variant<Value, AppError> v_;
};
