// The print dialog over CUPS: choose a printer, or change one printer's
// settings (paper, orientation, colour, quality). It opens at once and fills
// its lists from worker threads, busy while the print server answers. It
// speaks the language its caller names: Hebrew right to left, or English.
#pragma once

#include <QDialog>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/print_settings_blob.h"
#include "host/platform/print_system.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QThreadPool;

namespace host::platform {

// The printer's settings as this user has them: the user's options over the
// queue's defaults, every key the dialog shows filled in.
PrintSettings currentPrintSettings(const PrinterDetails& printer);

class PrinterDialog : public QDialog {
  Q_OBJECT
 public:
  // The dialog's questions to the print server; each runs on a worker thread.
  struct Source {
    // Every printer; none when the server did not answer.
    std::function<std::optional<std::vector<Printer>>()> printers;
    // One printer's papers and options; none when it cannot be read.
    std::function<std::optional<PrinterDetails>(const std::string& printer)> details;
  };
  enum class Mode {
    ChoosePrinter,    // every printer, starting on the default one
    PrinterSettings,  // only the first printer of the list, whose settings are changed
  };
  enum class Language { English, Hebrew };
  // One text of the dialog in both languages.
  struct Text {
    const char* hebrew;
    const char* english;
  };

  // `start` (when it names a listed printer) replaces that printer's own
  // settings as the starting point. An answer later than `limit` is dropped
  // and the dialog says the server does not answer.
  PrinterDialog(Mode mode, Language language, Source source, QThreadPool* workers, std::chrono::milliseconds limit,
                const std::optional<PrintSettings>& start = std::nullopt, QWidget* parent = nullptr);

  // A question to the server is running.
  bool isBusy() const { return busy_; }
  // What the controls show now; an empty printer name when nothing can be chosen.
  std::string selectedPrinter() const;
  std::optional<Paper> selectedPaper() const;
  PrintSettings settings() const;

 private:
  void loadPrinters();
  void showPrinters(const std::optional<std::vector<Printer>>& printers);
  void showPrinter(int index);
  void showDetails(int index, std::optional<PrinterDetails> details);
  // Busy with `text`; a new question makes the answers of earlier ones stale.
  int beginQuestion(const QString& text);
  bool isCurrent(int question) const { return busy_ && question == question_; }
  void showProblem(const QString& text);
  static void selectData(QComboBox* box, const std::string& value);
  QString translated(const Text& text) const;
  QString paperText(const Paper& paper) const;

  Mode mode_;
  Language language_;
  Source source_;
  QThreadPool* workers_;
  std::chrono::milliseconds limit_;
  std::vector<Printer> printers_;
  std::optional<PrintSettings> start_;
  std::optional<PrinterDetails> details_;
  bool busy_ = false;
  int question_ = 0;
  QComboBox* printerBox_;
  QLabel* statusLabel_;
  QProgressBar* busyBar_;
  QComboBox* paperBox_;
  QComboBox* orientationBox_;
  QComboBox* colorBox_;
  QComboBox* qualityBox_;
  QDialogButtonBox* buttons_;
};

}  // namespace host::platform
