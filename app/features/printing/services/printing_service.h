// Printers, papers, the printer dialog and the colour profile through the
// printing gateway, as models and Results; it never throws.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/result.h"
#include "app/features/printing/models/direct_print_request.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/models/print_queue_state.h"
#include "app/features/printing/models/printer_model.h"
#include "app/features/printing/platform/printing_channel_gateway.h"

class PrintingService : public QObject {
  Q_OBJECT
 public:
  explicit PrintingService(PrintingChannelGateway gateway = PrintingChannelGateway(), QObject* parent = nullptr);

  const PrintingChannelGateway& gateway() const { return gateway_; }

  // Failures: "DISCOVERY_ERROR".
  virtual QCoro::Task<Result<QList<PrinterModel>>> getPrinters();
  // Success without a printer when the host has none. Failures: "DEFAULT_PRINTER_ERROR".
  QCoro::Task<Result<std::optional<PrinterModel>>> getDefaultPrinter();
  // The host's reply, which must be a map. Failures: "CAPABILITIES_ERROR".
  QCoro::Task<Result<engine::ValueMap>> getPrinterCapabilities(QString printerName);
  // The printer's queue as the print server reports it now; an empty name
  // asks only whether the server answers (NoServer, else Unknown).
  QCoro::Task<PrintQueueState> getPrinterState(QString printerName);
  // The printer's papers in the host's order, the first marked default when
  // none is; A4, Letter and 4x6 when it reports none. Failures: those of the
  // capabilities, "PARSE_ERROR", "PAPER_SIZES_ERROR". Virtual so that tests
  // can answer other lists.
  virtual QCoro::Task<Result<QList<PaperSizeModel>>> getPrinterPaperSizes(QString printerName);
  // The printer chosen in the host's dialog (its settings stored for later
  // prints) and A4. Failures: "CANCELLED", "PICK_PRINTER_PAPER_ERROR".
  QCoro::Task<Result<PrinterAndPaper>> pickPrinterAndPaper();
  // False on any error.
  QCoro::Task<bool> setDefaultPrinterAndPaper(QString printerName, std::optional<QString> paperName = std::nullopt);
  // "srgb" on any error.
  QCoro::Task<QString> getSelectedColorProfile();
  // False on any error.
  QCoro::Task<bool> setSelectedColorProfile(QString profileId);

  // The direct print of the print panel, by the registered
  // PrintingWorkflowOrchestrator: its result unchanged, or "ADV_PRINT_ERROR"
  // for an error it throws. Success: the number of pages sent.
  QCoro::Task<Result<int>> printImagesWithLayoutAdvanced(DirectPrintRequest request);

  // A paper named by a bare text: the constant paper of that name, else a
  // 210 × 297 mm paper carrying the text as id and name.
  static PaperSizeModel paperFromText(const QString& text);

 private:
  PrintingChannelGateway gateway_;
};
