// A printer as the host reports it, and a printer with its paper.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "app/features/printing/models/paper_size_model.h"
#include "engine/channel_value.h"

// A printer description of the wrong shape.
class PrinterParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PrinterModel {
  QString name;  // the spooler's name: the printer's identity
  QString displayName;
  bool isDefault = false;
  bool isOnline = true;
  std::optional<QString> description;
  QStringList supportedPaperSizes{QStringLiteral("A4"), QStringLiteral("Letter")};
  std::optional<QStringList> supportedQualities;
  std::optional<QStringList> supportedColorModes;
  std::optional<bool> supportsDuplex;
  std::optional<bool> supportsColor;

  // Printers are the same printer when their names are equal.
  bool operator==(const PrinterModel& other) const { return name == other.name; }

  // `name` and `displayName` must be texts; the other keys may be absent (or
  // null) and otherwise must have their field's type. Throws PrinterParseError.
  static PrinterModel fromJson(const engine::ValueMap& map);
  // All ten keys; absent values as null.
  engine::ValueMap toJson() const;
  // "PrinterModel(name: ..., displayName: ..., isDefault: ..., isOnline: ...)"
  QString toString() const;
};

struct PrinterAndPaper {
  PrinterModel printer;
  PaperSizeModel paper;

  // "PrinterAndPaper(printer: <displayName>, paper: <fullDisplayName>)"
  QString toString() const;
};
