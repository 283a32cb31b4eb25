#include "app/features/printing/presentation/print_action.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <malloc.h>
#include <qcoro/qcorotimer.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/features/printing/presentation/print_progress_dialog.h"
#include "app/features/printing/presentation/print_sidebar_state.h"
#include "app/features/printing/presentation/progress_state.h"
#include "app/shared/file_name_list.h"

namespace {

using Kind = PrintSidebarState::MessageKind;

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

void detach(QCoro::Task<void> task) { Q_UNUSED(task); }

// The red bar's text. The direct render's failures already read as a print
// error (the service words them so): named once, not twice.
QString printErrorText(const QString& why) {
  const QString prefix = loc::tr("שגיאה בהדפסה: {0}", QString());
  return why.startsWith(prefix) ? why : loc::tr("שגיאה בהדפסה: {0}", why);
}

// The estimated cost of `pages` and its currency; no cost when the price cannot be read.
std::pair<double, QString> priceOf(PrintActionServices& services, int pages) {
  try {
    const double price = services.pricePerPage();
    const QString currency = services.currency();
    return {price > 0 && pages > 0 ? price * pages : 0.0, currency};
  } catch (...) {
    return {0.0, QStringLiteral("₪")};
  }
}

// Keeps the print sent with `printTag` as pending; ends once that is on the
// disk, so that its pages leave only then.
QCoro::Task<void> keepOnePending(std::shared_ptr<PrintActionServices> services, PrintJobMeta meta, int pages,
                                 QString printTag) {
  try {
    auto keeping = services->recordPending(std::move(printTag), std::move(meta), pages, priceOf(*services, pages).first);
    const Result<void> kept = co_await keeping;
    if (kept.isFailure())
      AppConsole::print(QStringLiteral("[PRINT] keeping the print as pending failed: ") + kept.error()->message);
  } catch (...) {
    AppConsole::print(QStringLiteral("[PRINT] keeping the print as pending failed"));
  }
}

QCoro::Task<void> nothingToWaitFor() { co_return; }

}  // namespace

PrintAction::PrintAction(PrintSidebarState& state, QWidget* panel, PrintProgressDialog& progress,
                         std::shared_ptr<PrintActionServices> services, QObject* parent)
    : QObject(parent),
      state_(state),
      panel_(panel),
      progress_(progress),
      services_(services ? std::move(services) : PrintActionServices::registered()) {}

void PrintAction::start() { detach(run()); }

void PrintAction::cancel() {
  ++printGeneration_;
  services_->cancelPreparation();
  progress_.close();
  state_.setPrinting(false);
}

QString PrintAction::successMessage(int pages, double cost, const QString& currency) {
  if (pages < 1) return loc::tr("הדפסה הושלמה בהצלחה");
  if (cost > 0)
    return loc::tr("הודפסו {0} דפים • עלות משוערת: {1}{2}", QString::number(pages), currency,
                   QString::number(cost, 'f', 2));
  return loc::tr("הודפסו {0} דפים", QString::number(pages));
}

QString PrintAction::pausedMessage(const QString& printer, int pages, double cost, const QString& currency) {
  if (cost > 0)
    return loc::tr("המדפסת {1} מושהית: {0} דפים ממתינים בתור שלה ויודפסו כשתופעל מחדש • עלות משוערת: {2}{3}",
                   QString::number(pages), loc::isolated(printer), currency, QString::number(cost, 'f', 2));
  return loc::tr("המדפסת {1} מושהית: {0} דפים ממתינים בתור שלה ויודפסו כשתופעל מחדש", QString::number(pages),
                 loc::isolated(printer));
}

PrintProgressCallback PrintAction::progressFor(int token) {
  QPointer<PrintAction> self(this);
  return [self, token](int done, int total, const QString& stage, const std::optional<QString>&) {
    if (!self || self->printGeneration_ != token) return;
    self->progress_.update(ProgressState::fromEngine(done, total, stage));
  };
}

PrintSendingCallback PrintAction::sendingFor(int token, PrintSendingCallback onSending) {
  QPointer<PrintAction> self(this);
  // After the preview the host draws the chosen pages into the print file
  // and hands it to CUPS: the dialog, back from behind the preview, says so.
  return [self, token, onSending](int pages, QString printTag) {
    if (self && self->printGeneration_ == token) self->progress_.update({std::nullopt, loc::tr("שולח להדפסה...")});
    return onSending ? onSending(pages, std::move(printTag)) : nothingToWaitFor();
  };
}

std::function<bool()> PrintAction::cancelledFor(int token) {
  QPointer<PrintAction> self(this);
  return [self, token] { return !self || self->printGeneration_ != token; };
}

PrintJobMeta PrintAction::metaFor(const QList<ImageItem>& images) const {
  PrintJobMeta meta;
  if (state_.selectedPrinter()) meta.printerName = state_.selectedPrinter()->name;
  if (state_.selectedPaper()) {
    meta.paperId = state_.selectedPaper()->id;
    meta.paperName = state_.selectedPaper()->name;
  }
  meta.rows = state_.rows();
  meta.cols = state_.cols();
  const PageMargins& m = state_.margins();
  meta.marginsMm = {{QStringLiteral("top"), m.top},
                    {QStringLiteral("right"), m.right},
                    {QStringLiteral("bottom"), m.bottom},
                    {QStringLiteral("left"), m.left}};
  meta.imagesCount = static_cast<int>(images.size());
  meta.totalDuplicates = copiesPrinted(images, {});
  meta.showCutGrid = state_.showCutGrid();
  meta.cutGridWidthMm = state_.cutGridWidthMm();
  meta.gridColor = state_.gridColor();
  return meta;
}

int PrintAction::copiesPrinted(const QList<ImageItem>& images, const QStringList& leftOut) {
  int copies = 0;
  for (const ImageItem& photo : images)
    if (photo.duplicateCount > 0 && !leftOut.contains(photo.path)) copies += photo.duplicateCount;
  return copies;
}

DirectPrintRequest PrintAction::directRequest(int token, QString printer, PaperSizeModel paper, double gamma,
                                              PrintSendingCallback onSending, LeftOutCallback onLeftOut,
                                              PreviewCompanion companion) {
  DirectPrintRequest r;
  r.context = panel_;
  r.images = state_.printImages();
  r.printerName = std::move(printer);
  r.rows = state_.rows();
  r.columns = state_.cols();
  r.marginsMm = state_.currentBgSettings().marginsMm();
  r.showCutGrid = state_.showCutGrid();
  r.cutGridWidthMm = state_.cutGridWidthMm();
  r.cutGridColor = state_.gridColor();
  r.dpi = state_.printDpi();
  r.jpegQuality = state_.printJpegQuality();
  r.gamma = gamma;
  r.paper = std::move(paper);
  r.onProgress = progressFor(token);
  r.onSending = sendingFor(token, std::move(onSending));
  r.onLeftOut = std::move(onLeftOut);
  r.companion = std::move(companion);
  r.isCancelled = cancelledFor(token);
  return r;
}

QCoro::Task<bool> PrintAction::enterStage(int token, QString message) {
  QPointer<PrintAction> self(this);
  progress_.open(message, [self] {
    if (self) self->cancel();
  });
  auto pausing = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await pausing;
  co_return self && printGeneration_ == token;
}

void PrintAction::yieldThen(std::function<void()> next) { QTimer::singleShot(0, this, std::move(next)); }

void PrintAction::finishRun(int runId) {
  if (runId != latestRun_) return;
  progress_.close();
  state_.setPrinting(false);
  // A print decodes hundreds of pictures on many threads, and the allocator
  // keeps what they freed in each thread's arena: hundreds of megabytes held
  // by a program at rest. Given back once the print is over.
  QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}

QCoro::Task<void> PrintAction::run() {
  QPointer<PrintAction> self(this);
  // Kept apart from `this`, first: a call under way (the print-time check, an
  // accepted print to record) keeps its services when the panel goes away.
  const std::shared_ptr<PrintActionServices> services = services_;
  const int token = ++printGeneration_;
  const int runId = ++latestRun_;

  if (state_.images().isEmpty()) {
    emit state_.messageRequested(Kind::Missing, loc::tr("אנא בחר תמונות להדפסה"));
    co_return;
  }
  if (!state_.selectedPaper()) {
    // Without a print server there are no printers and so no papers: say that instead.
    if (state_.printers().isEmpty()) {
      // A server that takes the connection and never answers keeps this
      // question for half a minute: the dialog shows at once, and its Cancel
      // ends the run while the answer is still to come.
      state_.setPrinting(true);
      auto entering = enterStage(token, loc::tr("פונה לשרת ההדפסה..."));
      if (!co_await entering) {
        if (self) finishRun(runId);
        co_return;
      }
      auto asking = services->printerState(QString());
      const PrintQueueState server = co_await asking;
      if (!self) co_return;
      finishRun(runId);
      if (printGeneration_ != token) co_return;
      if (server == PrintQueueState::NoServer) {
        emit state_.messageRequested(Kind::Error, loc::tr("אין חיבור לשרת ההדפסה (CUPS)"));
        co_return;
      }
    }
    emit state_.messageRequested(Kind::Missing, loc::tr("אנא בחר גודל דף"));
    co_return;
  }
  if (!state_.selectedPrinter()) {
    auto asking = services->defaultPrinter();
    const std::optional<PrinterModel> found = co_await asking;
    if (!self) co_return;
    if (found) state_.setSelectedPrinter(*found);
  }
  if (!state_.selectedPrinter()) {
    emit state_.messageRequested(Kind::Missing, loc::tr("לא נמצאה מדפסת זמינה להדפסה"));
    co_return;
  }
  // The operator's question comes first, then the wait for the print copies.
  double gamma = state_.gammaCorrectionFactor();
  if (state_.promptGammaBeforePrint()) {
    state_.setPrinting(true);
    auto asking = services->promptGamma(panel_, gamma);
    const std::optional<double> chosen = co_await asking;
    if (!self) co_return;
    if (!chosen || printGeneration_ != token) {
      finishRun(runId);
      co_return;
    }
    gamma = *chosen;
  }
  // No blank cell in silence: a photo given copies whose file cannot be
  // decoded now (whatever its header said at import) is named and left out,
  // and the print goes on without it.
  state_.setUndrawable({});
  QStringList toCheck;
  for (const ImageItem& photo : state_.printImages())
    if (photo.duplicateCount > 0 && !toCheck.contains(photo.path)) toCheck << photo.path;
  if (!toCheck.isEmpty()) {
    state_.setPrinting(true);
    // Every photo's print copy is made here, so a big batch shows its count and can be cancelled.
    const auto counted = [total = QString::number(toCheck.size())](int done) {
      return loc::tr("מכין תמונות להדפסה: {0} מתוך {1}", QString::number(done), total);
    };
    auto entering = enterStage(token, counted(0));
    if (!co_await entering) {
      if (self) finishRun(runId);
      co_return;
    }
    const auto onChecked = [self, token, counted](int done, int total) {
      if (!self || self->printGeneration_ != token) return;
      // A step per percent: a repaint per photo of a big batch would slow the check itself.
      if (done < total && done * 100 / total == (done - 1) * 100 / total) return;
      self->progress_.update({total > 0 ? std::optional<double>(double(done) / total) : std::nullopt, counted(done)});
    };
    auto checking = services->undrawable(toCheck, state_.currentBgSettings().copyWith(state_.computePaperForPrint()),
                                         onChecked, cancelledFor(token));
    const QStringList undrawable = co_await checking;
    if (!self) co_return;
    if (printGeneration_ != token) {
      finishRun(runId);
      co_return;
    }
    state_.setUndrawable(undrawable);
  }
  const QList<ImageItem> images = state_.printImages();
  const auto leftOutText = [services](const QStringList& photos, const QStringList& frames) {
    QStringList lines;
    if (!photos.isEmpty()) lines << loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", {fileNameList(photos)});
    const QStringList tooLarge = services->tooLargeFrames(frames);
    QStringList unreadable = frames;
    for (const QString& frame : tooLarge) unreadable.removeAll(frame);
    if (!unreadable.isEmpty()) lines << loc::tr("מסגרות שלא ניתן לקרוא, לא יודפסו: {0}", {fileNameList(unreadable)});
    if (!tooLarge.isEmpty()) lines << loc::tr("מסגרות גדולות מדי, לא יודפסו: {0}", {fileNameList(tooLarge)});
    return lines.join(QLatin1Char('\n'));
  };
  const QStringList unreadable = state_.unreadableWithCopies();
  if (!unreadable.isEmpty() &&
      std::none_of(images.begin(), images.end(), [](const ImageItem& photo) { return photo.duplicateCount > 0; })) {
    emit state_.messageRequested(Kind::Missing, leftOutText(unreadable, {}));
    finishRun(runId);
    co_return;
  }
  // A frame that cannot be drawn would leave its cells without it, unsaid.
  auto checkingFrames = services->unreadableFrames(images);
  const QStringList frames = co_await checkingFrames;
  if (!self) co_return;
  if (printGeneration_ != token) {
    finishRun(runId);
    co_return;
  }
  // One message: a second one would replace the first at once. Photos the
  // preparation could get no picture of after all are named with the rest.
  if (!unreadable.isEmpty() || !frames.isEmpty())
    emit state_.messageRequested(Kind::Missing, leftOutText(unreadable, frames));
  // The photos left out of this print, and what the statistics count of it:
  // only the copies that print.
  const auto named = std::make_shared<QStringList>(unreadable);
  const auto meta = std::make_shared<PrintJobMeta>(metaFor(images));
  const LeftOutCallback onLeftOut = [self, token, images, named, meta, frames, leftOutText](const QStringList& photos) {
    for (const QString& photo : photos)
      if (!named->contains(photo)) *named << photo;
    meta->totalDuplicates = copiesPrinted(images, *named);
    if (!self || self->printGeneration_ != token) return;
    emit self->state_.messageRequested(Kind::Missing, leftOutText(*named, frames));
  };
  // The print's last word names what it left out as well, or it would go unsaid.
  const auto withLeftOut = [named, frames, leftOutText](const QString& text) {
    const QString lines = leftOutText(*named, frames);
    return lines.isEmpty() ? text : text + QLatin1Char('\n') + lines;
  };
  // The preview names what the print leaves out, so the operator knows it
  // before sending; the progress dialog behind it steps aside meanwhile, as
  // nothing it would show moves while the operator looks at the pages.
  PreviewCompanion companion;
  companion.leftOut = [named, frames, leftOutText] { return leftOutText(*named, frames); };
  companion.opened = [self, token] {
    if (self && self->printGeneration_ == token) self->progress_.stepAside();
  };
  state_.setPrinting(true);

  const auto sent = std::make_shared<QStringList>();
  const PrintSendingCallback onSending = keepPending(services, meta, sent);
  std::optional<Result<int>> outcome;
  std::exception_ptr error;
  QString printer = state_.selectedPrinter()->name;
  try {
    state_.savePrefsIfNeeded();
    if (printer.isEmpty()) {
      auto asking = services->defaultPrinter();
      const std::optional<PrinterModel> found = co_await asking;
      if (!self) co_return;
      if (found) {
        printer = found->name;
      } else {
        AppConsole::print(QStringLiteral("No default printer found"));
      }
    }
    const bool proceed = !printer.isEmpty();
    if (!proceed) {
      emit state_.messageRequested(Kind::Missing, loc::tr("לא נמצאה מדפסת זמינה להדפסה"));
    } else {
      auto setting = services->setDefaultPrinterAndPaper(printer, state_.selectedPaper()->name);
      co_await setting;
      if (!self) co_return;
    }
    const PaperSizeModel paper = state_.computePaperForPrint();
    if (proceed) {
      const BackgroundPrintSettings settings = state_.currentBgSettings().copyWith(paper, gamma);
      auto printing = printStep(token, printer, paper, gamma, settings, onSending, onLeftOut, companion);
      outcome = co_await printing;
    }
  } catch (...) {
    error = std::current_exception();
  }

  // The pages sent last are those the host accepted; every earlier sending
  // failed, as did the last one when the print did not succeed.
  const bool accepted = outcome && outcome->isSuccess();
  for (qsizetype i = 0; i < sent->size() - (accepted ? 1 : 0); ++i) services->dropPending(sent->at(i));
  if (accepted) {
    // A print the host accepted counts even after Cancel or with the panel gone.
    const QString message =
        recordPrint(*services, *meta, outcome->value(), sent->isEmpty() ? QString() : sent->last());
    if (self) {
      // The result first: the queue's state takes as long as the print server
      // takes to answer.
      finishRun(runId);
      const bool whole = named->isEmpty() && frames.isEmpty();
      emit state_.messageRequested(whole ? Kind::Success : Kind::Missing, withLeftOut(message));
      // A paused queue holds the pages until it is started again: counted, but the operator is told.
      auto asking = services->printerState(printer);
      if ((co_await asking) == PrintQueueState::Paused && self) {
        const auto [cost, currency] = priceOf(*services, outcome->value());
        emit state_.messageRequested(Kind::Missing,
                                     withLeftOut(pausedMessage(printer, outcome->value(), cost, currency)));
      }
    }
  } else if (outcome && outcome->isFailure() && outcome->error()->code == QStringLiteral("ALL_LEFT_OUT") && self &&
             printGeneration_ == token) {
    // Nothing was left to print: nothing is sent, and the operator learns why.
    emit state_.messageRequested(Kind::Missing, leftOutText(*named, frames));
  } else if (outcome && outcome->isFailure() && outcome->error()->code != QStringLiteral("CANCELLED") && self &&
             printGeneration_ == token) {
    emit state_.messageRequested(Kind::Error, printErrorText(outcome->error()->message));
  }
  if (error && self) emit state_.messageRequested(Kind::Error, printErrorText(exceptionText(error)));
  if (!self) co_return;

  yieldThen([this, runId] {
    // A run a newer one replaced leaves the panel and the preparer to that run.
    if (runId != latestRun_) return;
    finishRun(runId);
    state_.scheduleBgPreparation();
  });
}

// The print itself; none of its answers is a message yet. A failure
// "CANCELLED" stands for every end that shows nothing.
QCoro::Task<Result<int>> PrintAction::printStep(int token, QString printer, PaperSizeModel paper, double gamma,
                                               BackgroundPrintSettings settings, PrintSendingCallback onSending,
                                               LeftOutCallback onLeftOut, PreviewCompanion companion) {
  QPointer<PrintAction> self(this);
  const std::shared_ptr<PrintActionServices> services = services_;
  const QList<ImageItem> images = state_.printImages();
  const auto ended = [] { return Result<int>(Failure{GenericError(QString(), QStringLiteral("CANCELLED"))}); };
  auto keying = services->buildCacheKey(images, settings);
  const QString key = co_await keying;
  if (!self || printGeneration_ != token) co_return ended();
  std::optional<PreparedPrintJob> job = services->getJob(key);
  AppConsole::print(QStringLiteral("[PRINT_PATH] isPreparing=") + flag(services->isPreparing()) +
                    QStringLiteral(" cacheHit=") + flag(job.has_value()) + QStringLiteral(" pdfPath=") +
                    (job && job->pdfPath ? *job->pdfPath : QStringLiteral("null")) + QStringLiteral(" outputPages=") +
                    QString::number(job ? job->pagePaths.size() : 0));

  if (!job) {
    auto entering = enterStage(token, loc::tr("מכין תמונות להדפסה..."));
    if (!co_await entering) co_return ended();
    QElapsedTimer took;
    took.start();
    auto preparing = services->prepareNowAndGet(images, progressFor(token), settings, cancelledFor(token));
    job = co_await preparing;
    AppConsole::print(QStringLiteral("[PRINT_PATH] forced prep: ready=") + flag(job.has_value()) +
                      QStringLiteral(" took=") + QString::number(took.elapsed()) + QStringLiteral("ms"));
    // Cancelled, or a newer run took over meanwhile: this run shows nothing more.
    if (!self || printGeneration_ != token) co_return ended();
  }

  if (!job || !panel_) {
    services->cancelPreparation();
    auto entering = enterStage(token, loc::tr("שולח להדפסה..."));
    if (!co_await entering) co_return ended();
    auto printing = services->printDirect(directRequest(token, printer, paper, gamma, onSending, onLeftOut, companion));
    co_return co_await printing;
  }
  if (!job->leftOut.isEmpty()) onLeftOut(job->leftOut);
  // Every photo was left out: no page to show or send.
  if (job->pagePaths.isEmpty()) {
    services->invalidatePreparation();
    co_return Result<int>(Failure{GenericError(QString(), QStringLiteral("ALL_LEFT_OUT"))});
  }

  services->cancelPreparation();
  auto entering = enterStage(token, loc::tr("מכין תצוגה מקדימה..."));
  if (!co_await entering) co_return ended();
  QElapsedTimer took;
  took.start();
  std::optional<Result<int>> outcome;
  try {
    auto printing =
        services->executePrint(panel_, *job, paper, printer, settings, sendingFor(token, onSending), companion);
    outcome = co_await printing;
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("[PRINT_PATH] FAST path threw: ") + QString::fromStdString(e.what()));
  }
  AppConsole::print(QStringLiteral("[PRINT_PATH] FAST path total: ") + QString::number(took.elapsed()) +
                    QStringLiteral("ms"));
  services->invalidatePreparation();
  // A printer CUPS refused refuses a direct render as well, and a full disk
  // has no room for one: say why now instead of opening the preview a second time.
  if (outcome && (outcome->isSuccess() || outcome->error()->code == QStringLiteral("CANCELLED") ||
                  outcome->error()->code == QStringLiteral("PRINTER_UNAVAILABLE") ||
                  outcome->error()->code == QStringLiteral("DISK_FULL")))
    co_return *outcome;
  if (self && printGeneration_ != token) co_return ended();
  AppConsole::print(QStringLiteral("[PRINT_PATH] FAST path failed (") +
                    (outcome ? outcome->error()->message : QStringLiteral("exception")) +
                    QStringLiteral(") → recovering via direct render"));
  if (!self) co_return ended();
  // The pages are made again and previewed again: the operator learns why.
  if (outcome && outcome->error()->code == QStringLiteral("PAGE_CHANGED"))
    emit state_.messageRequested(Kind::Missing, loc::tr("דפי ההדפסה השתנו והוכנו מחדש"));
  progress_.update({std::nullopt, loc::tr("שולח להדפסה...")});
  auto printing = services->printDirect(directRequest(token, printer, paper, gamma, onSending, onLeftOut, companion));
  co_return co_await printing;
}

PrintSendingCallback PrintAction::keepPending(std::shared_ptr<PrintActionServices> services,
                                              std::shared_ptr<const PrintJobMeta> meta,
                                              std::shared_ptr<QStringList> sent) {
  return [services, meta, sent](int pages, QString printTag) {
    sent->append(printTag);
    return keepOnePending(services, *meta, pages, std::move(printTag));
  };
}

QString PrintAction::recordPrint(PrintActionServices& services, const PrintJobMeta& meta, int pages,
                                 const QString& printTag) {
  try {
    const auto [cost, currency] = priceOf(services, pages);
    const Result<void> recorded = services.recordPrint(meta, pages, cost, printTag);
    if (recorded.isFailure())
      AppConsole::print(QStringLiteral("[PRINT] recording the print failed: ") + recorded.error()->message);
    return successMessage(pages, cost, currency);
  } catch (...) {
    return loc::tr("הדפסה הושלמה בהצלחה");
  }
}
