// The printer-and-paper section at the top of the print panel: the chosen
// printer and paper, the choose-printer button and the printer's papers in a
// dropdown, the usual photo and office sizes first. It shows what the panel
// gives it and reports the operator's picks.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/features/printing/models/paper_size_model.h"

class ElidedLabel;
class LabelledDropdown;
class QLabel;
class QPushButton;
class SmallProgressRing;

class NativePaperSelector : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxOffered = 12;
  static constexpr int kNearMm = 8;

  struct Values {
    std::optional<PaperSizeModel> selectedPaper;
    std::optional<QString> printerName;
    QList<PaperSizeModel> papers;
    bool isLoading = false;
    // An empty list then says that the print server does not answer.
    bool noPrintServer = false;
  };

  // `onPickPrinter` empty: the choose-printer button is disabled.
  NativePaperSelector(std::function<void()> onPickPrinter, std::function<void(const PaperSizeModel&)> onPaperSelected,
                      QWidget* parent = nullptr);

  // Redraws only when what it shows changed.
  void setValues(Values values);

  // "10x15 cm", "13x18 cm", "15x20 cm" or "20x30 cm" for sizes within 8 mm of
  // them in either orientation, else whole centimetres in the paper's own order ("21×29 cm").
  static QString canonicalName(const PaperSizeModel& paper);
  // "A4 (21×29 cm)", the name and the size each isolated in its own direction
  static QString entryText(const PaperSizeModel& paper);
  // The usual sizes first (A6, A5, A4, 4x6, 10x15, 5x7, 6x8, 8x10, Letter),
  // then the printer's default, then the smaller; at most 12.
  static QList<PaperSizeModel> preferredOrder(QList<PaperSizeModel> papers);
  // The dropdown's entries: the preferred order, with the selected paper in
  // front when it is not among them.
  static QList<PaperSizeModel> dropdownEntries(const QList<PaperSizeModel>& papers,
                                               const std::optional<PaperSizeModel>& selected);

  // For tests and the panel's screenshots.
  QWidget* printerBox() const { return printerBox_; }
  ElidedLabel* printerLabel() const { return printerLabel_; }
  QWidget* paperBox() const { return paperBox_; }
  ElidedLabel* paperLabel() const { return paperLabel_; }
  QPushButton* pickButton() const { return pickButton_; }
  SmallProgressRing* loadingRing() const { return ring_; }
  QLabel* emptyText() const { return emptyText_; }
  LabelledDropdown* dropdown() const { return dropdown_; }
  const QList<PaperSizeModel>& entries() const { return entries_; }

 private:
  QWidget* infoBox(int glyph, ElidedLabel*& label);

  std::function<void()> onPickPrinter_;
  std::function<void(const PaperSizeModel&)> onPaperSelected_;
  QWidget* printerBox_;
  ElidedLabel* printerLabel_ = nullptr;
  QWidget* paperBox_;
  ElidedLabel* paperLabel_ = nullptr;
  QPushButton* pickButton_;
  SmallProgressRing* ring_;
  QLabel* emptyText_;
  LabelledDropdown* dropdown_;
  QList<PaperSizeModel> entries_;
  std::optional<Values> shown_;
};
