// The error value that failed operations return inside a Result.
#pragma once

#include <QString>
#include <QVariant>
#include <exception>
#include <optional>

struct AppError {
  // What went wrong, beyond the message.
  enum class Kind {
    Generic,     // any failure without a more specific kind
    Image,       // a picture file does not decode
    FileSystem,  // a file does not exist or cannot be used
    Print,       // an export of magnet pictures failed
  };

  Kind kind = Kind::Generic;
  // For the operator: a translated text with its arguments filled in, or a
  // fixed English prefix naming the operation followed by the caught error.
  QString message;
  // Upper-case identifier ("EXPORT_ERROR", "GRID_ERROR", ...); set only by the
  // print engine.
  std::optional<QString> code;
  std::optional<QVariant> details;

  // Equal when kind, message, code and details are.
  bool operator==(const AppError&) const = default;
};

inline AppError GenericError(QString message, std::optional<QString> code = std::nullopt) {
  return {AppError::Kind::Generic, std::move(message), std::move(code), std::nullopt};
}
inline AppError ImageError(QString message, std::optional<QString> code = std::nullopt) {
  return {AppError::Kind::Image, std::move(message), std::move(code), std::nullopt};
}
inline AppError FileSystemError(QString message, std::optional<QString> code = std::nullopt) {
  return {AppError::Kind::FileSystem, std::move(message), std::move(code), std::nullopt};
}
inline AppError PrintError(QString message, std::optional<QString> code = std::nullopt) {
  return {AppError::Kind::Print, std::move(message), std::move(code), std::nullopt};
}

// The text of a caught error, for the "<operation> failed: <why>" messages.
inline QString exceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
