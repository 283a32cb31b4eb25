// A paper of a printer in whole millimetres, and the constant papers.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <stdexcept>

#include "engine/channel_value.h"

// A paper description of the wrong shape: a present value of another type.
class PaperParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PaperSizeModel {
  QString id;    // the host's identifier of the paper
  QString name;  // shown to the operator
  int width = 210;   // mm; either side may be the larger
  int height = 297;  // mm
  bool isDefault = false;
  std::optional<QMap<QString, QString>> vendorOptions;

  // Papers are the same paper when their ids are equal.
  bool operator==(const PaperSizeModel& other) const { return id == other.id; }

  // `id`, `name` texts ("" when absent), `width`, `height` whole numbers (210 and
  // 297 when absent), `isDefault` a flag, `vendorOptions` a map of texts. A null
  // value counts as absent; any other type throws PaperParseError.
  static PaperSizeModel fromMap(const engine::ValueMap& map);

  // "210×297mm"
  QString dimensionsText() const;
  // "A4 (210×297mm)"
  QString fullDisplayName() const;
  // "PaperSizeModel(id: A4, name: A4, width: 210, height: 297, isDefault: true)"
  QString toString() const;

  int shortSideMm() const { return width < height ? width : height; }
  int longSideMm() const { return width < height ? height : width; }
};

class Papers {
 public:
  Papers() = delete;
  // A4, marked default: the paper used when nothing else is known.
  static PaperSizeModel fallbackA4();
  // The fallback A4, Letter and 4x6, in this order.
  static QList<PaperSizeModel> fallbackList();
  // The constant paper for a lookup text ("a4", "letter", "4x6", "5x7", "8x10",
  // "a3", "legal", "10x15", "13x18", "15x20", "15x15"), not marked default.
  static std::optional<PaperSizeModel> forLookupText(const QString& lowerCaseText);
};
