// The print panel's state without widgets: the operator's print settings, the
// printers and papers, the grid rules, the paper turned for printing, the
// preview cell aspect it publishes, and the background preparation it keeps
// informed. The panel widget renders it and calls its setters.
//
// UI thread only. The stored settings are read when the state is made, so
// every later change saves the whole record; printers, papers and the colour
// profile arrive later and apply only while the state exists.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/features/magnet/magnet_size_model.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/models/print_preferences.h"
#include "app/features/printing/models/printer_model.h"
#include "app/features/printing/models/user_margin_preset.h"
#include "app/features/printing/services/print_clock.h"

class BackgroundPrintPreparer;
class MagnetSizeManager;
class PrintingService;
class QWidget;

// Page margins in millimetres.
struct PageMargins {
  double top = 1.5;
  double right = 1.5;
  double bottom = 1.5;
  double left = 1.5;

  bool operator==(const PageMargins&) const = default;
};

class PrintSidebarState : public QObject {
  Q_OBJECT
 public:
  // Orange for missing input, green for success, red for errors.
  enum class MessageKind { Missing, Success, Error };
  Q_ENUM(MessageKind)
  enum class MarginSide { Top, Right, Bottom, Left };

  static constexpr qint64 kBgMinIntervalMs = 100;
  static constexpr qint64 kBgQuietDelayMs = 150;
  static constexpr int kDefaultWarmEdge = 2560;
  static constexpr double kMaxMarginMm = 30.0;

  // Services come from the registry: PrintingService, BackgroundPrintPreparer,
  // PrintSourceProvider, MagnetSizeManager, EffectsManager and FrameManager.
  // `clock` null: the system clock.
  explicit PrintSidebarState(std::shared_ptr<PrintClock> clock = nullptr, QObject* parent = nullptr);
  // Cancels a pending preparation start and saves once more.
  ~PrintSidebarState() override;

  // --- what the caller passes -------------------------------------------------

  const QList<ImageItem>& images() const { return images_; }
  // The photos as they print: one whose file the import could not read (it
  // has no size), or that the last print found it could not draw, prints no
  // copies, whatever copies it was given since.
  QList<ImageItem> printImages() const;
  // The files of those photos that were given copies.
  QStringList unreadableWithCopies() const;
  // The files a print found it could not draw; they stay out until the next print checks again.
  void setUndrawable(QStringList paths);
  // The caller's new photo list (or new copies): schedules a preparation.
  void setImages(QList<ImageItem> images);
  // The panel widget reports being shown or hidden; only a visible panel
  // publishes its preview cell aspect, and becoming visible publishes it at once.
  void setPanelVisible(bool visible);
  bool isPanelVisible() const { return visible_; }

  // --- printers and papers ----------------------------------------------------

  const QList<PrinterModel>& printers() const { return printers_; }
  const QList<PaperSizeModel>& papers() const { return papers_; }
  const std::optional<PrinterModel>& selectedPrinter() const { return selectedPrinter_; }
  // The paper as the printer reports it, not turned.
  const std::optional<PaperSizeModel>& selectedPaper() const { return selectedPaper_; }
  bool loadingPapers() const { return loadingPapers_; }
  // The printer list came back empty because the print server does not answer.
  bool printServerUnreachable() const { return printServerUnreachable_; }

  // Selects the printer as it is, without touching the list or the paper.
  void setSelectedPrinter(const PrinterModel& printer);
  // The paper picked in the paper list: selected, then the grid rules run.
  // Saving and making it the host's default are the caller's.
  void selectPaper(const PaperSizeModel& paper);

  // The paper picked in the paper selector: selected, made the host's
  // default with its printer, remembered as the last paper and saved.
  QCoro::Task<void> pickPaper(PaperSizeModel paper);
  // The host's printer dialog: the chosen printer selected (put first in the
  // list when the list lacks it), its papers loaded, made the host's default
  // and remembered. A closed dialog changes nothing.
  QCoro::Task<void> pickPrinter();

  // The host's printers, then the papers of the one selected. A failure keeps
  // the list and reports "שגיאה בטעינת מדפסות: {0}".
  QCoro::Task<void> loadPrinters();
  // The printer's papers with the stored paper restored; the three built-in
  // papers with A4 selected when the list cannot be had. A reply applies only
  // while that printer is still selected.
  QCoro::Task<void> loadPaperSizes(QString printerName);

  // --- settings -----------------------------------------------------------------

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  const PageMargins& margins() const { return margins_; }
  bool showCutGrid() const { return showCutGrid_; }
  double cutGridWidthMm() const { return cutGridWidthMm_; }
  const QString& gridColor() const { return gridColor_; }
  int printDpi() const { return printDpi_; }
  int printJpegQuality() const { return printJpegQuality_; }
  int exportDpi() const { return exportDpi_; }
  int exportJpegQuality() const { return exportJpegQuality_; }
  double gammaCorrectionFactor() const { return gammaCorrectionFactor_; }
  bool promptGammaBeforePrint() const { return promptGammaBeforePrint_; }
  bool useLandscape() const { return useLandscape_; }
  const QList<UserMarginPreset>& userMarginPresets() const { return userMarginPresets_; }
  bool marginsExpanded() const { return marginsExpanded_; }
  bool colorSectionExpanded() const { return colorSectionExpanded_; }
  // The settings last loaded or saved: where the printer and paper are restored from.
  const std::optional<PrintPreferences>& loadedPrefs() const { return loadedPrefs_; }
  // A print or an export runs: its button is disabled meanwhile.
  bool isPrinting() const { return isPrinting_; }
  bool isExporting() const { return isExporting_; }
  void setPrinting(bool printing);
  void setExporting(bool exporting);
  // The print and export buttons: announce printRequested / exportRequested
  // for whoever carries out the action.
  void requestPrint() { emit printRequested(); }
  void requestExport() { emit exportRequested(); }

  // The operator's controls; each saves. Cut-grid on/off and gamma also
  // schedule a preparation, the others travel with the next one.
  void setRows(int rows);
  void setCols(int cols);
  // The value as the margin field reports it (already limited by the field).
  void setMargin(MarginSide side, double mm);
  void setShowCutGrid(bool show);
  void setCutGridWidthMm(double mm);
  void setGridColor(const QString& color);
  void setPrintQuality(int dpi, int jpegQuality);
  void setGammaCorrectionFactor(double factor);
  void setPromptGammaBeforePrint(bool prompt);
  // These only redraw.
  void setUserMarginPresets(QList<UserMarginPreset> presets);
  void setMarginsExpanded(bool expanded);
  void setColorSectionExpanded(bool expanded);

  // The panel's own setting of all four margins (presets, printer margins):
  // each limited to 0..30 mm and kept to one decimal, the margin texts
  // rewritten (marginTextsRewritten) and the preview aspect updated. No save.
  void applyMargins(PageMargins margins);
  // The DNP margins (top 1.4, right 1.6, bottom 1.1, left 1.5), saved, no message.
  void setMarginsSilently();
  // setMarginsSilently for a printer whose name holds "dnp" while all four
  // margins are exactly 1.5.
  void maybeApplyDnpMargins();
  // A preset's margins applied as applyMargins does; saved when `save`; then
  // "הוחל פריסט: {0}" with the name ("השוליים עודכנו" without one).
  void applyMarginPreset(const QString& name, bool save, PageMargins margins);
  // The operator's presets: a new one from the current margins, or one
  // removed; then reloaded from the store. A store failure shows its message.
  void addUserMarginPreset(const QString& name);
  void deleteUserMarginPreset(const QString& id);
  // A margin as its field shows it when the panel sets it: one decimal.
  static QString marginText(double mm);

  // Writes the whole record under print_prefs_v2 (the state's settings, the
  // selected printer and paper, export 600 and 98).
  void savePrefsIfNeeded();
  PrintPreferences currentPreferences() const;

  // --- colour profile -------------------------------------------------------------

  // "srgb", "adobe_rgb", "no_conversion" or "custom".
  const QString& colorProfile() const { return colorProfile_; }
  const std::optional<QString>& customProfilePath() const { return customProfilePath_; }
  // The host's setting, read once at start.
  QCoro::Task<void> loadSelectedColorProfile();
  // A card chosen: the same one changes nothing, "custom" asks for a file,
  // any other is selected and written to the host.
  QCoro::Task<void> selectColorProfile(QString id, QPointer<QWidget> dialogParent);
  // Asks for an ICC/ICM file (dialog modal to `dialogParent`'s window); a
  // chosen file becomes the custom profile, written to the host.
  QCoro::Task<void> pickCustomColorProfile(QPointer<QWidget> dialogParent);

  // --- grid rules, print paper, preview aspect ----------------------------------

  const std::optional<MagnetSizeModel>& currentMagnetSize() const { return currentMagnetSize_; }
  // Rows, columns and the landscape request for a built-in magnet size on the
  // selected paper. `trigger`: "magnet", "paper-quick-pick",
  // "paper-load-success" or "paper-load-error".
  void applyGridRules(const QString& trigger);
  // The selected paper, turned to landscape when the magnet cells fit it
  // better; never turned from landscape. Requires a selected paper.
  PaperSizeModel computePaperForPrint() const;
  // Width over height of one page cell, narrowed to the magnet's aspect when
  // it is more than 0.05 off; none without a built-in magnet size, a paper or
  // a grid of at least 1 × 1.
  std::optional<double> computePreviewCellAspect() const;
  // Computes the aspect now and hands it to MagnetSizeManager on the next
  // turn of the event loop, while the panel is visible.
  void updatePreviewCellAspect();

  // --- background preparation ------------------------------------------------------

  // The state's settings for a print job, with the selected paper unturned.
  BackgroundPrintSettings currentBgSettings() const;
  // At once when the last start is at least 100 ms old, else 150 ms after the
  // latest call; safe at any rate. Refreshes the preview aspect first.
  void scheduleBgPreparation();

 signals:
  // Any change of what the panel shows.
  void changed();
  // The panel set the margins itself: the four margin fields show marginText().
  void marginTextsRewritten();
  void messageRequested(PrintSidebarState::MessageKind kind, const QString& text);
  void printRequested();
  void exportRequested();

 private:
  void loadPreferences();
  // After an operator's change: the panel redraws, the settings are saved.
  void settingChanged(bool schedulePreparation = false);
  void onMagnetSizeChanged();
  void runBgPreparation();
  void publishPreviewCellAspect();
  // Starts a coroutine that runs on by itself.
  static void detach(QCoro::Task<void> task);

  std::shared_ptr<PrintClock> clock_;
  PrintingService* printing_;
  BackgroundPrintPreparer* preparer_;
  MagnetSizeManager* magnets_;

  QList<ImageItem> images_;
  QStringList undrawable_;
  QList<PrinterModel> printers_;
  QList<PaperSizeModel> papers_;
  std::optional<PrinterModel> selectedPrinter_;
  std::optional<PaperSizeModel> selectedPaper_;
  int rows_ = 2;
  int cols_ = 2;
  PageMargins margins_;
  // Set from the start: the printer list and then its papers are asked for at
  // once, and "no papers" is only true once they answered.
  bool loadingPapers_ = true;
  bool printServerUnreachable_ = false;
  bool isPrinting_ = false;
  bool isExporting_ = false;
  int paperRequest_ = 0;  // the latest paper list request; older replies are dropped
  int printDpi_ = 300;
  int printJpegQuality_ = 95;
  int exportDpi_ = 600;
  int exportJpegQuality_ = 98;
  QString colorProfile_ = QStringLiteral("srgb");
  std::optional<QString> customProfilePath_;
  bool colorSectionExpanded_ = false;
  double gammaCorrectionFactor_ = 1.0;
  bool promptGammaBeforePrint_ = false;
  std::optional<qint64> lastBgRunMs_;  // none: long ago, so the first request starts at once
  std::unique_ptr<PrintClock::Timer> bgTimer_;
  std::optional<MagnetSizeModel> currentMagnetSize_;
  QList<UserMarginPreset> userMarginPresets_;
  bool showCutGrid_ = false;
  double cutGridWidthMm_ = 0.04;
  QString gridColor_ = QStringLiteral("darkGray");
  bool useLandscape_ = false;
  bool prefsLoaded_ = false;
  std::optional<PrintPreferences> loadedPrefs_;
  bool marginsExpanded_ = true;
  bool visible_ = false;
  std::optional<double> pendingAspect_;
  bool aspectPublishQueued_ = false;
};
