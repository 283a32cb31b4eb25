// Everything the direct print path renders and prints from, in one value.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/core/models/image_item.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/models/print_progress_callback.h"
#include "app/features/printing/models/print_sending_callback.h"
#include "app/features/printing/models/preview_companion.h"

struct DirectPrintRequest {
  int columns = 2;
  QPointer<QWidget> context;  // the screen the preview opens over
  QString cutGridColor = QStringLiteral("darkGray");
  int dpi = 600;
  QList<ImageItem> images;  // with their copies, not yet expanded
  double cutGridWidthMm = 0.5;
  double gamma = 1.0;  // applied only when printing
  // The panel's cancel flag: once it is up, the pages being made are still
  // made, but no preview opens and nothing is sent.
  std::function<bool()> isCancelled;
  int jpegQuality = 95;
  MarginsMm marginsMm;
  PrintProgressCallback onProgress;
  // Runs just before the pages go to the printer.
  PrintSendingCallback onSending;
  // Runs before the preview with the photos left out of the pages (see
  // PreparedPrintJob::leftOut), when there are any.
  std::function<void(const QStringList&)> onLeftOut;
  PaperSizeModel paper;
  // Told and called as the preview opens.
  PreviewCompanion companion;
  QString printerName;
  int rows = 2;
  bool showCutGrid = false;
};
