// The page preview shown before a print: the contract the print workflow
// relies on, implemented by the print panel's preview dialog.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/features/printing/models/preview_companion.h"

struct PrintPreviewRequest {
  int columns = 1;
  QPointer<QWidget> context;  // the dialog is modal over this screen
  int dpi = 600;
  QStringList pagePaths;  // page order, page 1 first
  QString paperName;      // may be empty: the size in mm is shown instead
  QString printerName;
  double gamma = 1.0;     // the previews are corrected with it
  double pageHeightMm = 0;  // as the pages are oriented
  double pageWidthMm = 0;
  int rows = 1;
  // What the print leaves out (photos, frames), in lines; empty: nothing.
  QString leftOut;
};

class PrintPreview {
 public:
  virtual ~PrintPreview() = default;
  // Opens the preview as a modal dialog that a click outside does not close.
  // The chosen page files in ascending page order when the operator prints;
  // none when the dialog was closed without printing.
  virtual QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request) = 0;
};
