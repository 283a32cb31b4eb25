// The page preview before a print: every page at an adjustable zoom, the
// choice of pages by click or page range, a summary of the print's settings
// and, with a gamma factor, the pages as the gamma will print them.
//
//   orchestrator.setPreview(PrintPreviewDialog::preview());   // at start-up
//   std::optional<QStringList> pages = co_await PrintPreviewDialog::show(request);
// The chosen page files in page order when the operator prints; none when the
// dialog closes any other way (Cancel, the close button, Escape, its window gone).
//
// Pages are decoded for the screen one at a time on a worker, at most
// PreviewPageDecoder::kMaxSide pixels on the longer side. Only the pages in
// view and a few around them are held (keptPages), so a print of hundreds of
// pages costs what a few cost: a page scrolled into view is decoded then, one
// scrolled far away is freed. A closed dialog takes no more pictures and frees
// the ones it has.
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>

#include "app/features/printing/presentation/print_preview_dialog_state.h"
#include "app/features/printing/presentation/preview_page_decoder.h"
#include "app/features/printing/services/print_preview.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class PreviewChip;
class PreviewPageCard;
class ValueSlider;

class PrintPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr double kSizeFactor = 0.9;  // of the window's width and height
  static constexpr int kSettingsWidth = 320;
  static constexpr int kPageHeight = 400;  // at zoom 1
  static constexpr int kZoomSteps = 25;
  static constexpr int kZoomAnimationMs = 200;
  // The most pages held decoded at once, whatever the view (each is up to
  // about 8 MB at PreviewPageDecoder::kMaxSide).
  static constexpr int kMaxKeptPages = 36;

  struct Options {
    // Decodes a page at a given size on the worker; empty: PictureDecoder.
    PreviewPageDecoder::Decode decode;
  };

  PrintPreviewDialog(PrintPreviewRequest request, Options options = {}, QWidget* parent = nullptr);
  ~PrintPreviewDialog() override;

  // Opens a new dialog modally over the window of request.context (it
  // deletes itself when closed) and answers once it has closed.
  static QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request, Options options = {});
  // The contract the print workflow calls, opening this dialog.
  static std::shared_ptr<PrintPreview> preview();

  const PrintPreviewDialogState& state() const { return state_; }
  // The answer once the dialog closed: set only by the Print button.
  const std::optional<QStringList>& outcome() const { return *outcome_; }
  bool isClosed() const { return closed_; }
  // Pages held corrected with the print's gamma.
  int gammaPreviewCount() const;
  // The pages to hold decoded, first to last: those in view and, on each
  // side, as many again as the view holds, kMaxKeptPages at most in all.
  // Empty (first > last) without pages.
  std::pair<int, int> keptPages() const;

  // Parts, for the tests.
  PreviewPageCard* card(int index) const { return cards_.value(index); }
  QPushButton* printButton() const { return print_; }
  QPushButton* cancelButton() const { return cancel_; }
  QAbstractButton* closeButton() const { return close_; }
  QPushButton* selectAllButton() const { return selectAll_; }
  QWidget* rangeSelector() const { return rangeSelector_; }
  QRadioButton* allPagesRadio() const { return allPages_; }
  QRadioButton* pageRangeRadio() const { return pageRange_; }
  QLineEdit* fromField() const { return from_; }
  QLineEdit* toField() const { return to_; }
  ValueSlider* zoomSlider() const { return zoomSlider_; }
  PreviewChip* zoomChip() const { return zoomChip_; }
  PreviewChip* selectionChip() const { return selectionChip_; }
  PreviewChip* leftOutChip() const { return leftOut_; }
  // The photos and frames the print leaves out, as told; null when none.
  QLabel* leftOutFilesText() const { return leftOutFiles_; }
  QAbstractButton* fitButton() const { return fit_; }
  QWidget* pagesViewport() const;
  // The value text of a settings or summary row by its caption, e.g. "מדפסת".
  QString rowValue(const QString& caption) const;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildSettingsPanel();
  QWidget* buildRangeSelector();
  QWidget* buildSummary();
  QWidget* buildPagesArea();
  QWidget* buildFooter();
  QLabel* addValueRow(QVBoxLayout* column, const QString& caption, const QString& value, bool summary,
                      const QIcon& icon = {});
  void setRowValue(const QString& caption, const QString& value);
  void refresh();
  void setZoom(double zoom);
  void layoutCards(double zoom);
  QSize pageSizeAt(double zoom) const;
  void fitToWindow();
  void stopLoading();
  // The pages the view shows, first to last; empty (first > last) without pages.
  std::pair<int, int> pagesInView() const;
  int cardPitch() const;  // from one card's top to the next one's
  int viewHeight() const;
  // Frees the pages outside keptPages and decodes the missing ones inside.
  void keepPagesInView();
  // The page in keptPages to decode next, nearest the view first; -1: none.
  int nextPageToLoad() const;
  QCoro::Task<void> loadPages();

  PrintPreviewRequest request_;
  PreviewPageDecoder decoder_;
  PrintPreviewDialogState state_;
  std::shared_ptr<std::optional<QStringList>> outcome_;
  std::optional<base::PrintGammaTable> gamma_;
  bool closed_ = false;
  bool loading_ = false;
  // One page at a time. Shared with the decode under way, so that a dialog
  // closed meanwhile goes at once instead of waiting for the page file.
  std::shared_ptr<QThreadPool> workers_ = std::make_shared<QThreadPool>();
  QVariantAnimation* zoomAnimation_ = nullptr;
  double shownZoom_ = 1.0;

  QList<PreviewPageCard*> cards_;
  QHash<QString, QLabel*> rowValues_;
  QPushButton* print_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QAbstractButton* close_ = nullptr;
  QPushButton* selectAll_ = nullptr;
  QWidget* rangeSelector_ = nullptr;
  QWidget* rangeFields_ = nullptr;
  QRadioButton* allPages_ = nullptr;
  QRadioButton* pageRange_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  ValueSlider* zoomSlider_ = nullptr;
  PreviewChip* zoomChip_ = nullptr;
  PreviewChip* selectionChip_ = nullptr;
  PreviewChip* leftOut_ = nullptr;
  QLabel* leftOutFiles_ = nullptr;
  QAbstractButton* fit_ = nullptr;
  QScrollArea* pages_ = nullptr;
};
