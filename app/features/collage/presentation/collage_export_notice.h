// What the message bar says after a collage export, and in which colour: the
// saved file, the cells left blank (orange), or why nothing was written.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "app/core/models/result.h"
#include "app/features/collage/services/collage_service.h"

struct CollageExportNotice {
  QString text;
  std::optional<QColor> background;  // the bar's own when none
  bool saved = false;

  // `savedText` words the saved file's path as the screen shows it.
  static CollageExportNotice of(const Result<CollageService::Exported>& result,
                                const std::function<QString(const QString& path)>& savedText);
};
