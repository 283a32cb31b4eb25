#include "app/features/printing/presentation/print_sidebar_state.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/app_logger.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/domain/layout_rules.h"
#include "app/features/printing/domain/native_v2_adapter.h"
#include "app/features/printing/domain/paper_utils.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_service.h"
#include "app/shared/file_dialogs.h"

namespace {

void logError(const QString& message) {
  if (auto* logger = ServiceLocator::tryGet<AppLogger>())
    logger->error(message);
  else
    AppConsole::print(QStringLiteral("ERROR: ") + message);
}

QString number(double value) { return QString::number(value); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

bool isLightGridColor(const QString& color) {
  const QString lower = color.toLower();
  return lower == QLatin1String("lightgray") || lower == QLatin1String("lightgrey") ||
         lower == QLatin1String("verylightgray") || lower == QLatin1String("verylightgrey");
}

double oneDecimal(double mm) { return QString::number(mm, 'f', 1).toDouble(); }

PaperSizeModel turned(const PaperSizeModel& paper) {
  PaperSizeModel out = paper;
  std::swap(out.width, out.height);
  return out;
}

QString paperLogText(const std::optional<PaperSizeModel>& paper) {
  if (!paper) return QStringLiteral("id=none name=none nonexnonemm");
  return QStringLiteral("id=%1 name=%2 %3x%4mm").arg(paper->id, paper->name).arg(paper->width).arg(paper->height);
}

// The stored printer by its exact name, else the host's default, else the first.
std::optional<PrinterModel> restorePrinter(const QList<PrinterModel>& printers,
                                           const std::optional<PrintPreferences>& prefs) {
  if (printers.isEmpty()) return std::nullopt;
  if (prefs && prefs->lastPrinter) {
    for (const PrinterModel& p : printers)
      if (p.name == *prefs->lastPrinter) return p;
  }
  for (const PrinterModel& p : printers)
    if (p.isDefault) return p;
  return printers.first();
}

// The stored paper by id, by size within 8 mm, by name (also with its sides
// reversed, 4x6 as 6x4), else the printer's default paper, else the first.
std::optional<PaperSizeModel> restorePaper(const QList<PaperSizeModel>& papers,
                                           const std::optional<PrintPreferences>& prefs) {
  if (papers.isEmpty()) return std::nullopt;
  if (prefs) {
    if (prefs->lastPaperSizeId) {
      for (const PaperSizeModel& p : papers)
        if (p.id == *prefs->lastPaperSizeId) return p;
    }
    if (prefs->lastPaperWidthMm && prefs->lastPaperHeightMm) {
      const double a = *prefs->lastPaperWidthMm;
      const double b = *prefs->lastPaperHeightMm;
      for (const PaperSizeModel& p : papers)
        if (PaperUtils::matchesPaper(p, std::min(a, b), std::max(a, b))) return p;
    }
    if (prefs->lastPaperName && !prefs->lastPaperName->isEmpty()) {
      const QString name = PaperUtils::normalizeText(*prefs->lastPaperName);
      QString reversed = name;
      if (name.contains(QLatin1Char('x'))) {
        QStringList parts = name.split(QLatin1Char('x'));
        std::reverse(parts.begin(), parts.end());
        reversed = parts.join(QLatin1Char('x'));
      }
      for (const PaperSizeModel& p : papers) {
        const QString text = PaperUtils::normalizeText(p.id + QLatin1Char(' ') + p.name);
        if (text.contains(name) || text.contains(reversed)) return p;
      }
    }
  }
  for (const PaperSizeModel& p : papers)
    if (p.isDefault) return p;
  return papers.first();
}

}  // namespace

PrintSidebarState::PrintSidebarState(std::shared_ptr<PrintClock> clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : PrintClock::system()),
      printing_(&ServiceLocator::get<PrintingService>()),
      preparer_(&ServiceLocator::get<BackgroundPrintPreparer>()),
      magnets_(&ServiceLocator::get<MagnetSizeManager>()) {
  currentMagnetSize_ = magnets_->currentSize();
  connect(magnets_, &MagnetSizeManager::changed, this, &PrintSidebarState::onMagnetSizeChanged);
  connect(preparer_, &BackgroundPrintPreparer::changed, this, &PrintSidebarState::changed);
  connect(&ServiceLocator::get<EffectsManager>().effectsNotifier(), &ChangeCounter::changed, this,
          [this] { scheduleBgPreparation(); });
  connect(&ServiceLocator::get<FrameManager>(), &FrameManager::frameEffectsVersionChanged, this,
          [this] { scheduleBgPreparation(); });

  // Read before any control can change, so nothing set early is overwritten
  // and every later change may save.
  loadPreferences();
  detach(loadPrinters());
  detach(loadSelectedColorProfile());
}

PrintSidebarState::~PrintSidebarState() {
  bgTimer_.reset();
  savePrefsIfNeeded();
}

void PrintSidebarState::detach(QCoro::Task<void> task) { Q_UNUSED(task); }

void PrintSidebarState::loadPreferences() {
  const PrintPreferences prefs = PrintPreferencesService::load();
  loadedPrefs_ = prefs;
  margins_ = {prefs.marginTopMm, prefs.marginRightMm, prefs.marginBottomMm, prefs.marginLeftMm};
  rows_ = prefs.rows;
  cols_ = prefs.columns;
  showCutGrid_ = prefs.showCutGrid;
  gridColor_ = prefs.cutGridColor.isEmpty() ? QStringLiteral("lightGray") : prefs.cutGridColor;
  // The stored width is not read: the strength follows the colour.
  cutGridWidthMm_ = isLightGridColor(gridColor_) ? 0.15 : 0.2;
  printDpi_ = prefs.printDpi;
  printJpegQuality_ = prefs.printJpegQuality;
  gammaCorrectionFactor_ = prefs.gammaCorrectionFactor;
  promptGammaBeforePrint_ = prefs.promptGammaBeforePrint;
  prefsLoaded_ = true;
  userMarginPresets_ = PrintPreferencesService::loadUserMarginPresets();
}

// --- caller input -------------------------------------------------------------------

void PrintSidebarState::setImages(QList<ImageItem> images) {
  images_ = std::move(images);
  emit changed();
  scheduleBgPreparation();
}

QList<ImageItem> PrintSidebarState::printImages() const {
  QList<ImageItem> out = images_;
  for (ImageItem& photo : out)
    if (photo.dimensions.isEmpty() || undrawable_.contains(photo.path)) photo.duplicateCount = 0;
  return out;
}

QStringList PrintSidebarState::unreadableWithCopies() const {
  QStringList paths;
  for (const ImageItem& photo : images_)
    if ((photo.dimensions.isEmpty() || undrawable_.contains(photo.path)) && photo.duplicateCount > 0)
      paths << photo.path;
  return paths;
}

void PrintSidebarState::setUndrawable(QStringList paths) { undrawable_ = std::move(paths); }

void PrintSidebarState::setPanelVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (visible_) magnets_->setPreviewCellAspect(computePreviewCellAspect());
}

// --- printers and papers ------------------------------------------------------------

void PrintSidebarState::setSelectedPrinter(const PrinterModel& printer) {
  selectedPrinter_ = printer;
  emit changed();
}

void PrintSidebarState::selectPaper(const PaperSizeModel& paper) {
  selectedPaper_ = paper;
  emit changed();
  AppConsole::print(QStringLiteral("[GRID_RULES] trigger=paper-quick-pick selectedPaper={") + paperLogText(paper) +
                    QLatin1Char('}'));
  applyGridRules(QStringLiteral("paper-quick-pick"));
}

QCoro::Task<void> PrintSidebarState::loadPrinters() {
  QPointer<PrintSidebarState> self(this);
  const Result<QList<PrinterModel>> result = co_await printing_->getPrinters();
  if (!self) co_return;
  if (result.isFailure()) {
    if (!selectedPrinter_) loadingPapers_ = false;
    emit changed();
    emit messageRequested(MessageKind::Error, loc::tr("שגיאה בטעינת מדפסות: {0}", result.error()->message));
    co_return;
  }
  printers_ = result.value();
  const QString before = selectedPrinter_ ? selectedPrinter_->name : QString();
  selectedPrinter_ = restorePrinter(printers_, loadedPrefs_);
  const QString after = selectedPrinter_ ? selectedPrinter_->name : QString();
  if (after != before) selectedPaper_.reset();
  if (!selectedPrinter_) loadingPapers_ = false;  // no paper list will come
  emit changed();

  maybeApplyDnpMargins();
  if (selectedPrinter_) detach(loadPaperSizes(selectedPrinter_->name));
}

QCoro::Task<void> PrintSidebarState::loadPaperSizes(QString printerName) {
  QPointer<PrintSidebarState> self(this);
  const int request = ++paperRequest_;
  loadingPapers_ = true;
  emit changed();
  const Result<QList<PaperSizeModel>> result = co_await printing_->getPrinterPaperSizes(printerName);
  if (!self || request != paperRequest_) co_return;  // a later request answers for the panel
  loadingPapers_ = false;
  if (!selectedPrinter_ || selectedPrinter_->name != printerName) {
    emit changed();
    co_return;
  }

  QString trigger;
  if (result.isSuccess()) {
    papers_ = result.value();
    selectedPaper_ = restorePaper(papers_, loadedPrefs_);
    trigger = QStringLiteral("paper-load-success");
  } else {
    papers_ = Papers::fallbackList();
    selectedPaper_ = Papers::fallbackA4();
    trigger = QStringLiteral("paper-load-error");
  }
  emit changed();
  AppConsole::print(QStringLiteral("[GRID_RULES] trigger=") + trigger + QStringLiteral(" selectedPaper={") +
                    paperLogText(selectedPaper_) + QLatin1Char('}'));
  applyGridRules(trigger);
}

QCoro::Task<void> PrintSidebarState::pickPaper(PaperSizeModel paper) {
  QPointer<PrintSidebarState> self(this);
  selectPaper(paper);
  const std::optional<QString> printer =
      selectedPrinter_ ? std::optional<QString>(selectedPrinter_->name) : std::nullopt;
  if (printer) {
    QCoro::Task<bool> madeDefault = printing_->setDefaultPrinterAndPaper(*printer, paper.name);
    co_await madeDefault;
    if (!self) co_return;
  }
  PrintPreferencesService::saveLastPaperAndPrinter(printer, paper.id, paper.name, paper.width, paper.height);
  savePrefsIfNeeded();
}

QCoro::Task<void> PrintSidebarState::pickPrinter() {
  QPointer<PrintSidebarState> self(this);
  QCoro::Task<Result<PrinterAndPaper>> dialog = printing_->pickPrinterAndPaper();
  const Result<PrinterAndPaper> picked = co_await dialog;
  if (!self) co_return;
  if (picked.isFailure()) {
    if (picked.error()->code != QStringLiteral("CANCELLED"))
      emit messageRequested(MessageKind::Error, loc::tr("שגיאה בבחירת מדפסת: {0}", picked.error()->message));
    co_return;
  }
  const PrinterModel printer = picked.value().printer;
  selectedPrinter_ = printer;
  if (!printers_.contains(printer)) printers_.prepend(printer);
  emit changed();

  QCoro::Task<void> papers = loadPaperSizes(printer.name);
  co_await papers;
  if (!self) co_return;
  QCoro::Task<bool> madeDefault = printing_->setDefaultPrinterAndPaper(printer.name);
  co_await madeDefault;
  if (!self) co_return;
  PrintPreferencesService::saveLastPaperAndPrinter(printer.name);
  maybeApplyDnpMargins();
  savePrefsIfNeeded();
  emit messageRequested(MessageKind::Success, loc::tr("נבחרה מדפסת: {0}", printer.name));
}

// --- settings -----------------------------------------------------------------------

void PrintSidebarState::settingChanged(bool schedulePreparation) {
  emit changed();
  savePrefsIfNeeded();
  if (schedulePreparation) scheduleBgPreparation();
}

void PrintSidebarState::setRows(int rows) {
  rows_ = rows;
  settingChanged();
}

void PrintSidebarState::setCols(int cols) {
  cols_ = cols;
  settingChanged();
}

void PrintSidebarState::setMargin(MarginSide side, double mm) {
  switch (side) {
    case MarginSide::Top:
      margins_.top = mm;
      break;
    case MarginSide::Right:
      margins_.right = mm;
      break;
    case MarginSide::Bottom:
      margins_.bottom = mm;
      break;
    case MarginSide::Left:
      margins_.left = mm;
      break;
  }
  settingChanged();
}

void PrintSidebarState::setShowCutGrid(bool show) {
  showCutGrid_ = show;
  settingChanged(true);
}

void PrintSidebarState::setCutGridWidthMm(double mm) {
  cutGridWidthMm_ = mm;
  settingChanged();
}

void PrintSidebarState::setGridColor(const QString& color) {
  gridColor_ = color;
  settingChanged();
}

void PrintSidebarState::setPrintQuality(int dpi, int jpegQuality) {
  printDpi_ = dpi;
  printJpegQuality_ = jpegQuality;
  settingChanged();
}

void PrintSidebarState::setGammaCorrectionFactor(double factor) {
  gammaCorrectionFactor_ = factor;
  settingChanged(true);
}

void PrintSidebarState::setPromptGammaBeforePrint(bool prompt) {
  promptGammaBeforePrint_ = prompt;
  settingChanged();
}

void PrintSidebarState::setUserMarginPresets(QList<UserMarginPreset> presets) {
  userMarginPresets_ = std::move(presets);
  emit changed();
}

void PrintSidebarState::setMarginsExpanded(bool expanded) {
  marginsExpanded_ = expanded;
  emit changed();
}

void PrintSidebarState::setPrinting(bool printing) {
  isPrinting_ = printing;
  emit changed();
}

void PrintSidebarState::setExporting(bool exporting) {
  isExporting_ = exporting;
  emit changed();
}

void PrintSidebarState::setColorSectionExpanded(bool expanded) {
  colorSectionExpanded_ = expanded;
  emit changed();
}

QString PrintSidebarState::marginText(double mm) { return QString::number(mm, 'f', 1); }

void PrintSidebarState::applyMargins(PageMargins m) {
  auto fit = [](double mm) { return oneDecimal(std::clamp(mm, 0.0, kMaxMarginMm)); };
  margins_ = {fit(m.top), fit(m.right), fit(m.bottom), fit(m.left)};
  emit changed();
  emit marginTextsRewritten();
  updatePreviewCellAspect();
}

void PrintSidebarState::setMarginsSilently() {
  applyMargins({1.4, 1.6, 1.1, 1.5});
  savePrefsIfNeeded();
}

void PrintSidebarState::applyMarginPreset(const QString& name, bool save, PageMargins margins) {
  applyMargins(margins);
  if (save) savePrefsIfNeeded();
  emit messageRequested(MessageKind::Success,
                        name.isEmpty() ? loc::tr("השוליים עודכנו") : loc::tr("הוחל פריסט: {0}", name));
}

void PrintSidebarState::addUserMarginPreset(const QString& name) {
  const Result<UserMarginPreset> added =
      PrintPreferencesService::addUserMarginPreset(name, margins_.top, margins_.right, margins_.bottom, margins_.left);
  if (added.isFailure()) emit messageRequested(MessageKind::Error, added.error()->message);
  setUserMarginPresets(PrintPreferencesService::loadUserMarginPresets());
}

void PrintSidebarState::deleteUserMarginPreset(const QString& id) {
  const Result<void> deleted = PrintPreferencesService::deleteUserMarginPreset(id);
  if (deleted.isFailure()) emit messageRequested(MessageKind::Error, deleted.error()->message);
  setUserMarginPresets(PrintPreferencesService::loadUserMarginPresets());
}

void PrintSidebarState::maybeApplyDnpMargins() {
  if (!selectedPrinter_ || !selectedPrinter_->name.toLower().contains(QLatin1String("dnp"))) return;
  if (margins_ == PageMargins{1.5, 1.5, 1.5, 1.5}) setMarginsSilently();
}

PrintPreferences PrintSidebarState::currentPreferences() const {
  PrintPreferences p;
  p.remember = true;
  if (selectedPrinter_) p.lastPrinter = selectedPrinter_->name;
  if (selectedPaper_) {
    p.lastPaperSizeId = selectedPaper_->id;
    p.lastPaperName = selectedPaper_->name;
    p.lastPaperWidthMm = selectedPaper_->width;
    p.lastPaperHeightMm = selectedPaper_->height;
  }
  p.marginTopMm = margins_.top;
  p.marginRightMm = margins_.right;
  p.marginBottomMm = margins_.bottom;
  p.marginLeftMm = margins_.left;
  p.rows = rows_;
  p.columns = cols_;
  p.showCutGrid = showCutGrid_;
  p.cutGridWidthMm = cutGridWidthMm_;
  p.cutGridColor = gridColor_;
  p.printDpi = printDpi_;
  p.printJpegQuality = printJpegQuality_;
  p.exportDpi = exportDpi_;
  p.exportJpegQuality = exportJpegQuality_;
  p.gammaCorrectionFactor = gammaCorrectionFactor_;
  p.promptGammaBeforePrint = promptGammaBeforePrint_;
  return p;
}

void PrintSidebarState::savePrefsIfNeeded() {
  if (!prefsLoaded_) return;
  const PrintPreferences prefs = currentPreferences();
  const Result<void> saved = PrintPreferencesService::save(prefs);
  if (saved.isFailure()) {
    logError(QStringLiteral("Failed to save print settings: ") + saved.error()->message);
    return;
  }
  loadedPrefs_ = prefs;
}

// --- colour profile -------------------------------------------------------------------

QCoro::Task<void> PrintSidebarState::loadSelectedColorProfile() {
  QPointer<PrintSidebarState> self(this);
  const QString value = co_await printing_->getSelectedColorProfile();
  if (!self) co_return;
  static const QString kCustom = QStringLiteral("custom:");
  if (value.startsWith(kCustom)) {
    colorProfile_ = QStringLiteral("custom");
    customProfilePath_ = value.mid(kCustom.size());
  } else {
    colorProfile_ = value;
    customProfilePath_.reset();
  }
  emit changed();
}

QCoro::Task<void> PrintSidebarState::selectColorProfile(QString id, QPointer<QWidget> dialogParent) {
  if (id == colorProfile_) co_return;
  if (id == QLatin1String("custom")) {
    co_await pickCustomColorProfile(dialogParent);
    co_return;
  }
  colorProfile_ = id;
  emit changed();
  co_await printing_->setSelectedColorProfile(id);
}

QCoro::Task<void> PrintSidebarState::pickCustomColorProfile(QPointer<QWidget> dialogParent) {
  QPointer<PrintSidebarState> self(this);
  QString failure;
  try {
    OpenFilesRequest request;
    request.title = loc::tr("בחר פרופיל צבע ICC/ICM");
    // Both cases: the file system tells extensions apart by case, the operator does not.
    request.nameFilters = {QStringLiteral("ICC/ICM (*.icc *.icm *.ICC *.ICM)")};
    const FileDialogAnswer answer = co_await FileDialogs::current().openFiles(dialogParent, request);
    if (!self) co_return;
    if (answer.status == FileDialogAnswer::Status::Unavailable) {
      failure = QStringLiteral("the file dialog could not be shown");
    } else if (answer.chosen()) {
      const QString path = answer.paths.front();
      customProfilePath_ = path;
      colorProfile_ = QStringLiteral("custom");
      emit changed();
      co_await printing_->setSelectedColorProfile(QStringLiteral("custom:") + path);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty()) co_return;
  logError(QStringLiteral("Failed to pick custom color profile: ") + failure);
  if (self) emit messageRequested(MessageKind::Error, loc::tr("שגיאה בטעינת פרופיל צבע"));
}

// --- grid rules, print paper, preview aspect -----------------------------------------

void PrintSidebarState::onMagnetSizeChanged() {
  const MagnetSizeModel m = magnets_->currentSize();
  AppConsole::print(
      QStringLiteral("[GRID_RULES] trigger=magnet size={id=%1 name=%2 %3x%4cm predef=%5}")
          .arg(m.id, m.name, number(m.widthCm), number(m.heightCm), boolText(magnets_->isPredefinedSize(m))));
  currentMagnetSize_ = m;
  emit changed();
  applyGridRules(QStringLiteral("magnet"));
}

void PrintSidebarState::applyGridRules(const QString& trigger) {
  const QString line = QStringLiteral("[GRID_RULES] trigger=") + trigger;
  if (!selectedPaper_ || !currentMagnetSize_) {
    AppConsole::print(line + QStringLiteral(" skip: ps_null=") + boolText(!selectedPaper_) +
                      QStringLiteral(" ms_null=") + boolText(!currentMagnetSize_));
    return;
  }
  const PaperSizeModel paper = *selectedPaper_;
  const MagnetSizeModel magnet = *currentMagnetSize_;
  if (!magnets_->isPredefinedSize(magnet)) {
    AppConsole::print(line + QStringLiteral(" skip: magnet is custom {id=%1 name=%2 %3x%4cm}")
                                 .arg(magnet.id, magnet.name, number(magnet.widthCm), number(magnet.heightCm)));
    if (useLandscape_) {
      useLandscape_ = false;
      emit changed();
    }
    magnets_->setPreviewCellAspect(std::nullopt);
    return;
  }

  const GridRuleResult rule = LayoutRules::compute(cols_, rows_, magnet, paper);
  bool landscapeChanged = false;
  if (rule.useLandscape && paper.width < paper.height) {
    if (!useLandscape_) {
      useLandscape_ = true;
      emit changed();
      AppConsole::print(line +
                        QStringLiteral(" set useLandscape=true for paper %1x%2mm").arg(paper.width).arg(paper.height));
      landscapeChanged = true;
    }
  } else if (useLandscape_ && !rule.useLandscape) {
    useLandscape_ = false;
    emit changed();
    AppConsole::print(line + QStringLiteral(" reset useLandscape=false"));
    landscapeChanged = true;
  }

  if (rule.changed) {
    rows_ = rule.rows;
    cols_ = rule.cols;
    emit changed();
    AppConsole::print(line +
                      QStringLiteral(" applied: rows/cols -> %1x%2 chosen=%3").arg(rows_).arg(cols_).arg(rule.reason));
  } else {
    AppConsole::print(
        line + QStringLiteral(" no-change: rows/cols remain %1x%2 chosen=%3").arg(rows_).arg(cols_).arg(rule.reason));
  }
  if (rule.changed || landscapeChanged) {
    savePrefsIfNeeded();
    scheduleBgPreparation();
  }
  updatePreviewCellAspect();
}

PaperSizeModel PrintSidebarState::computePaperForPrint() const {
  const PaperSizeModel paper = selectedPaper_.value_or(Papers::fallbackA4());
  const double pw = paper.width;
  const double ph = paper.height;
  // Never turned from landscape, nor for a grid or paper that has no cells.
  if (pw >= ph || rows_ < 1 || cols_ < 1 || pw <= 0) return paper;

  if (currentMagnetSize_ && currentMagnetSize_->widthCm > 0 && currentMagnetSize_->heightCm > 0) {
    const double w = currentMagnetSize_->widthCm;
    const double h = currentMagnetSize_->heightCm;
    const double rows = rows_;
    const double cols = cols_;
    const double portraitCell = (pw / cols) / (ph / rows);
    const double landscapeCell = (ph / cols) / (pw / rows);
    auto mismatch = [&](double cell) {
      auto off = [&](double aspect) { return std::clamp(std::abs(aspect - cell), 0.0, 999.0); };
      return std::min(off(w / h), off(h / w));
    };
    return mismatch(landscapeCell) < mismatch(portraitCell) - 0.05 ? turned(paper) : paper;
  }
  return useLandscape_ ? turned(paper) : paper;
}

std::optional<double> PrintSidebarState::computePreviewCellAspect() const {
  if (!currentMagnetSize_ || !selectedPaper_ || !magnets_->isPredefinedSize(*currentMagnetSize_)) return std::nullopt;
  if (rows_ < 1 || cols_ < 1) return std::nullopt;
  const PaperSizeModel paper = computePaperForPrint();
  const double w = currentMagnetSize_->widthCm;
  const double h = currentMagnetSize_->heightCm;
  const double rows = rows_;
  const double cols = cols_;

  const bool gridLandscape = cols * w > rows * h + 0.01;
  const double longSide = paper.longSideMm();
  const double shortSide = paper.shortSideMm();
  const double pageW = gridLandscape ? longSide : shortSide;
  const double pageH = gridLandscape ? shortSide : longSide;
  if (pageW < 1 || pageH < 1) return std::nullopt;
  const double usableW = std::clamp(pageW - margins_.left - margins_.right, 1.0, pageW);
  const double usableH = std::clamp(pageH - margins_.top - margins_.bottom, 1.0, pageH);
  double a = usableW / cols;
  double b = usableH / rows;

  if (w > 0 && h > 0 && b > 0) {
    double r = w / h;
    if ((a > b) != (w >= h)) r = 1 / r;
    if (std::abs(r - a / b) > 0.05) {
      if (a / b > r)
        a = r * b;
      else
        b = a / r;
    }
  }
  if (!(b > 0)) return std::nullopt;
  return a / b;
}

void PrintSidebarState::updatePreviewCellAspect() {
  pendingAspect_ = computePreviewCellAspect();
  if (aspectPublishQueued_) return;
  aspectPublishQueued_ = true;
  QTimer::singleShot(0, this, &PrintSidebarState::publishPreviewCellAspect);
}

void PrintSidebarState::publishPreviewCellAspect() {
  aspectPublishQueued_ = false;
  // A hidden panel keeps quiet: two live panels with different settings
  // would otherwise answer each other's aspect without end.
  if (visible_) magnets_->setPreviewCellAspect(pendingAspect_);
}

// --- background preparation ----------------------------------------------------------

BackgroundPrintSettings PrintSidebarState::currentBgSettings() const {
  BackgroundPrintSettings s;
  s.rows = rows_;
  s.cols = cols_;
  s.marginTopMm = margins_.top;
  s.marginRightMm = margins_.right;
  s.marginBottomMm = margins_.bottom;
  s.marginLeftMm = margins_.left;
  s.showCutGrid = showCutGrid_;
  s.gridColor = gridColor_;
  s.cutGridWidthMm = cutGridWidthMm_;
  s.fitMode = FitMode::Contain;
  s.dpi = printDpi_;
  s.jpegQuality = printJpegQuality_;
  s.gammaCorrectionFactor = gammaCorrectionFactor_;
  s.paper = selectedPaper_;
  return s;
}

void PrintSidebarState::scheduleBgPreparation() {
  updatePreviewCellAspect();
  if (images_.isEmpty() || !selectedPaper_) return;
  if (!lastBgRunMs_ || clock_->nowMs() - *lastBgRunMs_ >= kBgMinIntervalMs) {
    runBgPreparation();
    return;
  }
  bgTimer_ = clock_->singleShot(kBgQuietDelayMs, [this] { runBgPreparation(); });
}

void PrintSidebarState::runBgPreparation() {
  if (images_.isEmpty() || !selectedPaper_) return;
  lastBgRunMs_ = clock_->nowMs();
  bgTimer_.reset();

  QList<ImageItem> printable;
  for (const ImageItem& item : printImages())
    if (item.duplicateCount > 0) printable.append(item);
  if (printable.isEmpty()) return;

  const BackgroundPrintSettings settings = currentBgSettings().copyWith(computePaperForPrint());
  try {
    QStringList paths;
    for (const ImageItem& item : printable)
      if (!item.path.isEmpty()) paths.append(item.path);
    if (!paths.isEmpty()) {
      int maxEdge = kDefaultWarmEdge;
      const CellBakeSizing sizing =
          NativeV2Adapter().computeCellBakeSizing(cols_, settings.marginsMm(), *settings.paper, rows_);
      if (sizing.bakeSourceMaxEdge > 0) maxEdge = sizing.bakeSourceMaxEdge;
      ServiceLocator::get<PrintSourceProvider>().warmFastBake(paths, maxEdge);
    }
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("BG_PREPARER: warm-up skipped: ") + QString::fromUtf8(e.what()));
  }
  preparer_->schedulePreparation(printable, settings);
}
