// The print dialog over CUPS: choose a printer, or change one printer's
// settings (paper, orientation, colour, quality).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/print_settings_blob.h"
#include "host/platform/print_system.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;

namespace host::platform {

// The printer's settings as this user has them: the user's options over the
// queue's defaults, every key the dialog shows filled in.
PrintSettings currentPrintSettings(const PrinterDetails& printer);

class PrinterDialog : public QDialog {
  Q_OBJECT
 public:
  using DetailsLoader = std::function<std::optional<PrinterDetails>(const std::string& printer)>;
  enum class Mode {
    ChoosePrinter,    // every printer, starting on the default one
    PrinterSettings,  // only the first printer of the list, whose settings are changed
  };

  // `start` (when it names a listed printer) replaces that printer's own settings as the starting point.
  PrinterDialog(Mode mode, std::vector<Printer> printers, DetailsLoader loadDetails,
                const std::optional<PrintSettings>& start = std::nullopt, QWidget* parent = nullptr);

  // What the controls show now; an empty printer name when nothing can be chosen.
  std::string selectedPrinter() const;
  std::optional<Paper> selectedPaper() const;
  PrintSettings settings() const;

 private:
  void showPrinter(int index);
  static void selectData(QComboBox* box, const std::string& value);

  std::vector<Printer> printers_;
  DetailsLoader loadDetails_;
  std::optional<PrintSettings> start_;
  std::optional<PrinterDetails> details_;
  QComboBox* printerBox_;
  QLabel* statusLabel_;
  QComboBox* paperBox_;
  QComboBox* orientationBox_;
  QComboBox* colorBox_;
  QComboBox* qualityBox_;
  QDialogButtonBox* buttons_;
};

}  // namespace host::platform
