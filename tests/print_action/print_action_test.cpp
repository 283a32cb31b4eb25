#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <chrono>
#include <QtEndian>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/shared/file_name_list.h"
#include "tests/print_action/action_rig.h"
#include "tests/print_workflow/held_orchestrator.h"
#include "tests/core/core_test_util.h"
#include "tests/support/held_file_looks.h"
#include "tests/support/hostile_pictures.h"

namespace {

using actiontest::ActionRig;
using actiontest::jobOf;
using Kind = PrintSidebarState::MessageKind;
using paneltest::photo;

QList<ImageItem> tenPhotos() {
  QList<ImageItem> photos;
  for (int i = 0; i < 10; ++i) photos.append(photo(QStringLiteral("p%1").arg(i), 1));
  return photos;
}

TEST(PrintAction, MissingInputGivesOnlyTheOrangeBar) {
  struct Case {
    const char* name;
    bool photos;
    bool printer;
    bool paper;
    const char* message;
  };
  for (const Case& c : {Case{"no photos", false, true, true, "אנא בחר תמונות להדפסה"},
                        Case{"no paper", true, false, false, "אנא בחר גודל דף"},
                        Case{"no printer", true, false, true, "לא נמצאה מדפסת זמינה להדפסה"}}) {
    SCOPED_TRACE(c.name);
    ActionRig r(c.photos ? tenPhotos() : QList<ImageItem>{}, c.printer);
    if (!c.printer && c.paper) r.state().selectPaper(actiontest::a4());
    ASSERT_EQ(r.state().selectedPaper().has_value(), c.paper);
    const int before = r.action->printGeneration();
    r.print([&] { return !r.messages.empty(); });
    EXPECT_EQ(r.action->printGeneration(), before + 1);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, Kind::Missing);
    EXPECT_EQ(r.messages[0].text, loc::tr(c.message));
    EXPECT_TRUE(r.settled());
    EXPECT_EQ(r.services->prepareCalls, 0);
    EXPECT_TRUE(r.services->recorded.empty());
  }
}

// No printer and so no paper: when the print server does not answer, that is
// what the operator reads, not a request to choose a paper.
TEST(PrintAction, NoPaperWithoutAPrintServerSaysTheServerCannotBeReached) {
  struct Case {
    const char* name;
    PrintQueueState server;
    Kind kind;
    const char* message;
  };
  for (const Case& c : {Case{"no server", PrintQueueState::NoServer, Kind::Error, "אין חיבור לשרת ההדפסה (CUPS)"},
                        Case{"a server without printers", PrintQueueState::Unknown, Kind::Missing, "אנא בחר גודל דף"}}) {
    SCOPED_TRACE(c.name);
    ActionRig r(tenPhotos(), false);
    r.services->queue = c.server;
    r.print([&] { return !r.messages.empty(); });
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, c.kind);
    EXPECT_EQ(r.messages[0].text, loc::tr(c.message));
    EXPECT_TRUE(r.settled());
    EXPECT_EQ(r.services->prepareCalls, 0);
    EXPECT_TRUE(r.services->recorded.empty());
  }
}

// CUPS takes a print for a paused (stopped) queue and holds it until the
// queue is started: it counts as sent, and the operator reads that the
// printer is paused and the pages wait in its queue, with their estimated
// cost as a print that went through gives it. The dialog closes and the
// print's result shows before the server is asked about the queue, which may
// take long.
TEST(PrintAction, APrintToAPausedPrinterIsCountedAndTheOperatorIsTold) {
  for (const double price : {0.0, 12.5}) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(english ? "en" : "he") + " at " + std::to_string(price));
      ActionRig r(tenPhotos());
      AppLocale::setEnglish(english);
      r.services->price = price;
      r.services->ready = jobOf(3);
      r.services->fastAnswer = Success{1};
      r.services->queue = PrintQueueState::Paused;
      r.services->holdState = true;
      r.print([&] { return !r.services->stateAsked.empty(); });
      ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && r.settled(); }));
      ASSERT_EQ(r.services->recorded.size(), 1u);
      EXPECT_EQ(r.services->recorded[0].pages, 1);
      EXPECT_EQ(r.services->stateAsked, std::vector<QString>{"Office"});
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_EQ(r.messages[0].kind, Kind::Success);

      r.services->holdState = false;
      ASSERT_TRUE(testutil::waitUntil([&] { return r.messages.size() == 2; }));
      EXPECT_EQ(r.messages[1].kind, Kind::Missing);
      const char* paused = english ? "The printer \u2068Office\u2069 is paused: 1 page waits in its queue and will "
                                     "print once it is resumed"
                                   : "המדפסת \u2068Office\u2069 מושהית: 1 דפים ממתינים בתור שלה ויודפסו כשתופעל מחדש";
      const char* cost = price == 0 ? "" : english ? " • Estimated cost: ₪12.50" : " • עלות משוערת: ₪12.50";
      EXPECT_EQ(r.messages[1].text, QString::fromUtf8(paused) + QString::fromUtf8(cost));
    }
  }
  AppLocale::setEnglish(false);
}

TEST(PrintAction, DefaultPrinterIsAdoptedAndThePrintProceeds) {
  ActionRig r(tenPhotos(), false);
  r.state().selectPaper(actiontest::a4());
  r.services->defaultAnswer = actiontest::printerNamed("Home");
  r.services->ready = jobOf(3);
  r.print([&] { return !r.services->fastCalls.empty(); });
  ASSERT_TRUE(r.state().selectedPrinter());
  EXPECT_EQ(r.state().selectedPrinter()->name, "Home");
  EXPECT_EQ(r.services->fastCalls.size(), 1u);
  ASSERT_TRUE(testutil::waitUntil([&] { return r.settled(); }));
}

TEST(PrintAction, ClosedGammaPromptEndsSilentlyWithoutProgress) {
  ActionRig r(tenPhotos());
  r.state().setPromptGammaBeforePrint(true);
  bool progressOpened = false;
  r.action->start();
  testutil::waitUntil([&] {
    progressOpened = progressOpened || r.progress().isOpen();
    return r.services->gammaAsked == 1 && r.settled();
  });
  testutil::pump(30);
  EXPECT_FALSE(progressOpened);
  EXPECT_TRUE(r.settled());
  EXPECT_TRUE(r.rig.panel->printButton()->isEnabled());
  EXPECT_EQ(r.services->prepareCalls, 0);
  EXPECT_TRUE(r.messages.empty());
}

TEST(PrintAction, ChosenGammaTravelsWithThePrint) {
  ActionRig r(tenPhotos());
  r.state().setPromptGammaBeforePrint(true);
  r.services->gammaAnswer = 1.4;
  r.services->ready = jobOf(3);
  r.print();
  ASSERT_TRUE(testutil::waitUntil([&] { return r.settled(); }));
  ASSERT_EQ(r.services->fastCalls.size(), 1u);
  EXPECT_DOUBLE_EQ(r.services->fastCalls[0].gammaCorrectionFactor, 1.4);
}

TEST(PrintAction, CancelWhilePreparingClosesAtOnceAndALateJobShowsNothing) {
  ActionRig r(tenPhotos());
  r.services->holdPreparation = true;
  r.services->prepared = jobOf(3);
  const QString composing = loc::tr("מרכיב עמודים להדפסה: {0} מתוך {1}", 2, 4);
  r.print([&] { return r.progressMessage() == composing; });
  ASSERT_TRUE(r.progress().isOpen());
  EXPECT_EQ(r.progressMessage(), composing);  // the engine's report came through
  EXPECT_TRUE(r.state().isPrinting());
  EXPECT_FALSE(r.rig.panel->printButton()->isEnabled());

  r.pressCancel();
  EXPECT_TRUE(r.settled());
  EXPECT_TRUE(r.rig.panel->printButton()->isEnabled());

  r.services->holdPreparation = false;
  testutil::pump(100);
  EXPECT_TRUE(r.services->fastCalls.empty());
  EXPECT_TRUE(r.services->directCalls.empty());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(r.services->recorded.empty());
}

// Cancel, then Print again while the first preparation still runs: when both
// preparations end, only the new run shows a preview and is recorded.
TEST(PrintAction, CancelledRunStaysCancelledWhenANewPrintStartsBeforeItsPreparationEnds) {
  ActionRig r(tenPhotos());
  r.services->holdPreparation = true;
  r.services->prepared = jobOf(3);
  r.print([&] { return r.services->prepareCalls == 1; });
  r.pressCancel();
  r.print([&] { return r.services->prepareCalls == 2; });
  ASSERT_EQ(r.services->prepareCalls, 2);
  EXPECT_TRUE(r.progress().isOpen());

  r.services->holdPreparation = false;
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && r.settled(); }));
  testutil::pump(50);
  EXPECT_EQ(r.services->fastCalls.size(), 1u);
  EXPECT_EQ(r.services->recorded.size(), 1u);
  EXPECT_EQ(r.messages.size(), 1u);
}

// The preparation of the real preparer, over an orchestrator the test holds;
// the rest as FakeServices.
struct PreparerServices : actiontest::FakeServices {
  BackgroundPrintPreparer preparer;
  int waiting = 0;  // prepareNowAndGet calls not answered yet
  std::vector<bool> printedWholeJob;  // per executePrint: every page file of its job was there

  QCoro::Task<QString> buildCacheKey(QList<ImageItem> images, BackgroundPrintSettings settings) override {
    return ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey(std::move(images), std::move(settings));
  }
  std::optional<PreparedPrintJob> getJob(const QString& key) override { return preparer.getJob(key); }
  bool isPreparing() override { return preparer.isPreparing(); }
  QCoro::Task<std::optional<PreparedPrintJob>> prepareNowAndGet(QList<ImageItem> images, PrintProgressCallback onProgress,
                                                                BackgroundPrintSettings settings,
                                                                std::function<bool()> isCancelled) override {
    ++prepareCalls;
    ++waiting;
    auto preparing = preparer.prepareNowAndGet(images, onProgress, settings, isCancelled);
    std::optional<PreparedPrintJob> job = co_await preparing;
    --waiting;
    co_return job;
  }
  void cancelPreparation() override { preparer.cancel(); }
  void invalidatePreparation() override { preparer.invalidate(); }
  QCoro::Task<Result<int>> executePrint(QPointer<QWidget> context, PreparedPrintJob job, PaperSizeModel paper,
                                        QString printer, BackgroundPrintSettings settings,
                                        PrintSendingCallback onSending, PreviewCompanion companion) override {
    printedWholeJob.push_back(job.isFilesValid());
    auto printing = FakeServices::executePrint(context, job, paper, printer, settings, onSending, companion);
    co_return co_await printing;
  }
};

// Print while the background preparation runs, Cancel, Print again, and only
// then the preparation ends: the cancelled run lets go of the wait at once
// and starts nothing, and the new run prints its job once.
TEST(PrintAction, CancelledRunLetsGoOfThePreparationAndTheNewRunPrintsItsJobOnce) {
  ActionRig r(tenPhotos());
  auto* flow = new flowtest::HeldOrchestrator(r.rig.env.flow.work());
  ServiceLocator::registerSingleton<PrintingWorkflowOrchestrator>(std::unique_ptr<PrintingWorkflowOrchestrator>(flow));
  auto services = std::make_shared<PreparerServices>();
  PrintSidebar& panel = *r.rig.panel;
  r.action = std::make_unique<PrintAction>(panel.state(), &panel, panel.progressDialog(), services);

  flow->hold = true;
  services->preparer.schedulePreparation(r.state().printImages(),
                                         r.state().currentBgSettings().copyWith(r.state().computePaperForPrint()));
  ASSERT_TRUE(testutil::waitUntil([&] { return flow->holding(); }));
  r.print([&] { return services->waiting == 1; });
  r.pressCancel();
  r.print([&] { return services->prepareCalls == 2; });
  ASSERT_EQ(services->prepareCalls, 2);

  // The preparation is still held, and only the new run waits for it.
  EXPECT_TRUE(testutil::waitUntil([&] { return services->waiting == 1; }));
  EXPECT_TRUE(flow->holding());

  flow->release();
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && r.settled(); }));
  testutil::pump(100);
  EXPECT_EQ(flow->started.size(), 1);  // the background one, and no other
  EXPECT_EQ(services->printedWholeJob, std::vector<bool>{true});
  EXPECT_EQ(services->recorded.size(), 1u);
  EXPECT_EQ(r.messages.size(), 1u);
}

// A writer on the pipe at `path` once a reader has it open; -1 until then.
int writerOn(const QByteArray& path) { return ::open(path.constData(), O_WRONLY | O_NONBLOCK); }

// The print-time check over the real print copies and frames; the rest stood in for.
struct RealCheck : actiontest::FakeServices {
  std::shared_ptr<PrintActionServices> real = PrintActionServices::registered();
  QCoro::Task<QStringList> undrawable(QStringList paths, BackgroundPrintSettings settings,
                                      std::function<void(int, int)> onChecked,
                                      std::function<bool()> isCancelled) override {
    return real->undrawable(std::move(paths), std::move(settings), std::move(onChecked), std::move(isCancelled));
  }
  QCoro::Task<QStringList> unreadableFrames(QList<ImageItem> photos) override {
    return real->unreadableFrames(std::move(photos));
  }
  QStringList tooLargeFrames(const QStringList& frames) override { return real->tooLargeFrames(frames); }
};

// The panel's action over `services`, and every progress message shown.
std::shared_ptr<RealCheck> checkForReal(ActionRig& r, QStringList* shown) {
  auto services = std::make_shared<RealCheck>();
  PrintSidebar& panel = *r.rig.panel;
  r.action = std::make_unique<PrintAction>(panel.state(), &panel, panel.progressDialog(), services);
  QObject::connect(&panel.progressDialog(), &PrintProgressDialog::messageShown,
                   [shown](const QString& message) { shown->append(message); });
  return services;
}

// The panel (the starred page's, when the operator goes back) is deleted with
// its action while the print-time check reads a photo: the run keeps its
// services until the check ends, then lets them go having printed nothing.
// Each read of the photo waits on a pipe the test holds, so the check resumes
// only after the panel is gone.
TEST(PrintAction, PanelDeletedDuringThePrintTimeCheckEndsItWithoutPrinting) {
  QTemporaryDir dir;
  const QByteArray held = QFile::encodeName(dir.filePath(QStringLiteral("held.jpg")));
  ASSERT_EQ(::mkfifo(held.constData(), 0600), 0);
  ActionRig r({photo(QStringLiteral("held"), 1, QFile::decodeName(held))});
  // What the services saw, read as they go.
  struct Seen {
    int prepares = -1;
    size_t prints = 0;
    QStringList stats;
  };
  struct Watched : RealCheck {
    std::shared_ptr<Seen> seen;
    ~Watched() override { *seen = {prepareCalls, fastCalls.size() + directCalls.size(), statsCalls}; }
  };
  const auto seen = std::make_shared<Seen>();
  std::weak_ptr<Watched> kept;
  {
    auto services = std::make_shared<Watched>();
    services->seen = seen;
    kept = services;
    PrintSidebar& panel = *r.rig.panel;
    r.action = std::make_unique<PrintAction>(panel.state(), &panel, panel.progressDialog(), std::move(services));
  }
  r.action->start();
  int writer = -1;
  ASSERT_TRUE(testutil::waitUntil([&] { return (writer = writerOn(held)) >= 0; }));  // the print copy reads
  ASSERT_TRUE(r.state().isPrinting());
  r.action.reset();
  delete r.rig.panel;
  r.rig.panel = nullptr;
  EXPECT_FALSE(kept.expired()) << "the services went with the action while the check still ran on them";

  EXPECT_EQ(::write(writer, "not a picture", 13), 13);
  ::close(writer);
  ASSERT_TRUE(testutil::waitUntil([&] { return kept.expired(); })) << "the run never ended";
  EXPECT_EQ(seen->prepares, 0);
  EXPECT_EQ(seen->prints, 0u);
  EXPECT_EQ(seen->stats, QStringList());
}

QString checked(int done, int total) { return loc::tr("מכין תמונות להדפסה: {0} מתוך {1}", done, total); }

QString writeSmallPhoto(const QTemporaryDir& dir, const QString& name) {
  QImage picture(120, 90, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(picture.save(path));
  return path;
}

// A photo whose decode does not end within the limit (a pipe nobody writes)
// is named and left out as one that does not decode, the others print, and
// the dialog counts the photos as their copies are made.
TEST(PrintAction, APhotoWhoseDecodeDoesNotEndIsNamedAndLeftOut) {
  QTemporaryDir dir;
  const QString held = dir.filePath("held.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(held).constData(), 0600), 0);
  ActionRig r({photo("good", 1, writeSmallPhoto(dir, "good.jpg")), photo("held", 1, held),
               photo("other", 1, writeSmallPhoto(dir, "other.jpg"))},
              true, std::chrono::seconds(2));
  QStringList shown;
  auto services = checkForReal(r, &shown);

  r.print([&] { return !services->directCalls.empty(); });
  ASSERT_TRUE(testutil::waitUntil([&] { return r.settled() && !services->recorded.empty(); }));
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages[0].text, loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", loc::isolated("held.jpg")));
  QMap<QString, int> copies;
  for (const ImageItem& sent : services->directCalls[0].images) copies[sent.id] = sent.duplicateCount;
  EXPECT_EQ(copies, (QMap<QString, int>{{"good", 1}, {"held", 0}, {"other", 1}}));
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.first(), checked(0, 3));
  EXPECT_TRUE(shown.contains(checked(3, 3)));

  const int writer = ::open(QFile::encodeName(held).constData(), O_WRONLY | O_NONBLOCK);
  ::close(writer);
}

// Cancel while a photo's copy is still being made: the dialog goes at once,
// and when that decode ends the run shows and prints nothing.
TEST(PrintAction, CancelDuringThePrintTimeCheckEndsItThere) {
  QTemporaryDir dir;
  const QString held = dir.filePath("held.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(held).constData(), 0600), 0);
  ActionRig r({photo("good", 1, writeSmallPhoto(dir, "good.jpg")), photo("held", 1, held)});
  QStringList shown;
  auto services = checkForReal(r, &shown);

  r.print([&] { return shown.contains(checked(1, 2)); });
  int writer = -1;
  ASSERT_TRUE(testutil::waitUntil([&] { return (writer = writerOn(QFile::encodeName(held))) >= 0; }));
  EXPECT_EQ(r.progressMessage(), checked(1, 2));
  r.pressCancel();
  EXPECT_TRUE(r.settled());

  ::close(writer);  // the held decode ends: an empty file
  testutil::pump(300);
  EXPECT_TRUE(r.settled());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(services->prepareCalls, 0);
  EXPECT_TRUE(services->directCalls.empty());
  EXPECT_TRUE(services->fastCalls.empty());
}

// Runs the event loop until `task` ended, then counts it in `done`.
QCoro::Task<void> countWhenDone(QCoro::Task<Result<QByteArray>> task, std::shared_ptr<int> done) {
  co_await std::move(task);
  ++*done;
}

// Gives a photo's file other bytes of the same size, or its own back, with
// the same modification time: to the print copies the file looks unchanged.
void rewriteKeepingItsTime(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  ASSERT_TRUE(file.flush());  // a later write would set the time again
  ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000), QFileDevice::FileModificationTime));
}

// The print-time check is fair to each photo and lets go, Print after Print.
// A photo whose decode waits behind other work on the print copies' threads
// (the test holds them all with reads of pipes) gets its whole time once its
// decode starts; a photo that could not be read is read again at the next
// Print; a file that never answers is left out at each Print and holds one
// thread however often it is printed, also when it is a photo's pre-render
// that is stuck on it, or the look at its size and time that never answers
// (a share that stopped answering).
TEST(PrintAction, ThePrintTimeCheckIsFairToEachPhotoAndLetsGo) {
  constexpr std::chrono::milliseconds kLimit(2000);
  struct Scene {
    QTemporaryDir dir;
    QByteArray good;  // the bytes of a photo that decodes
    std::shared_ptr<int> heldReadsDone = std::make_shared<int>(0);
    QStringList heldReads;
    QString path(const QString& id) const { return dir.filePath(id + QStringLiteral(".jpg")); }
  };
  struct Print {
    std::function<void(Scene&, paneltest::RecordingSources&)> before;  // before Print is pressed
    std::function<void(Scene&)> during;                     // once the check is under way
    QStringList printed;                                    // the photos sent with copies
    QStringList leftOut;                                    // the files named as unreadable
  };
  struct Case {
    const char* name;
    // "held…" are pipes nobody writes, the others small photos, those named
    // "share…" on a share whose every look at a file waits
    QStringList photos;
    std::vector<Print> prints;
  };
  const auto holdThePool = [](Scene& scene, paneltest::RecordingSources& sources) {
    // A read for each thread of the pool, queued before any of the check's
    // work: they hold every thread until they are given up.
    for (int i = 0; i < sources.threadLimit(); ++i) {
      const QString pipe = scene.dir.filePath(QStringLiteral("queue_%1").arg(i));
      ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
      scene.heldReads << pipe;
      countWhenDone(sources.getFastBakeBytes(pipe, 600), scene.heldReadsDone);
    }
  };
  const auto releaseThePoolLate = [kLimit](Scene& scene) {
    testutil::pump(int(kLimit.count()) * 5 / 2);  // longer than the limit, counted from the request
    ASSERT_TRUE(testutil::waitUntil([&] {
      for (const QString& pipe : scene.heldReads)
        if (const int writer = writerOn(QFile::encodeName(pipe)); writer >= 0) ::close(writer);
      return *scene.heldReadsDone == scene.heldReads.size();
    }));
  };
  const auto spoil = [](Scene& scene, paneltest::RecordingSources&) {
    QFile file(scene.path("repaired"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    scene.good = file.readAll();
    rewriteKeepingItsTime(scene.path("repaired"), QByteArray(scene.good.size(), 'x'));
  };
  const auto repair = [](Scene& scene, paneltest::RecordingSources&) { rewriteKeepingItsTime(scene.path("repaired"), scene.good); };
  const auto preRenderTheHeld = [](Scene& scene, paneltest::RecordingSources& sources) {
    // What the pre-renders of the held photos read, given up before Print.
    for (const QString& id : {QStringLiteral("heldA"), QStringLiteral("heldB")})
      countWhenDone(sources.getOptimizedBytes(scene.path(id)), scene.heldReadsDone);
    ASSERT_TRUE(testutil::waitUntil([&] { return *scene.heldReadsDone == 2; })) << "a pre-render never let go";
  };
  const Print heldAgain{{}, {}, {"good"}, {"held.jpg"}};
  const Print shareAgain{{}, {}, {"good", "other"}, {"shareA.jpg", "shareB.jpg"}};
  const std::vector<Case> cases = {
      {"a decode queued behind other work", {"good"}, {{holdThePool, releaseThePoolLate, {"good"}, {}}}},
      {"a photo made unreadable, then readable",
       {"repaired"},
       {{spoil, {}, {}, {"repaired.jpg"}}, {repair, {}, {"repaired"}, {}}}},
      {"a file that never answers, printed again and again", {"held", "good"}, {heldAgain, heldAgain, heldAgain}},
      {"pre-renders stuck on the files of two photos",
       {"heldA", "good", "heldB"},
       {{preRenderTheHeld, {}, {"good"}, {"heldA.jpg", "heldB.jpg"}}}},
      {"two photos on a share that stopped answering, printed again and again",
       {"shareA", "good", "shareB", "other"},
       {shareAgain, shareAgain, shareAgain}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    QList<ImageItem> photos;
    int heldFiles = 0;
    for (const QString& id : c.photos) {
      if (id.startsWith("held")) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(scene.path(id)).constData(), 0600), 0);
      } else {
        writeSmallPhoto(scene.dir, id + ".jpg");
      }
      if (id.startsWith("held") || id.startsWith("share")) ++heldFiles;
      photos << photo(id, 1, scene.path(id));
    }
    // The photos named "share…" only: a wider fragment would hold the system's own files too.
    testutil::HeldFileLooks share(QFile::encodeName(scene.dir.filePath(QStringLiteral("share"))).toStdString());
    ActionRig r(photos, true, kLimit);
    QStringList shown;
    auto services = checkForReal(r, &shown);
    paneltest::RecordingSources& sources = *r.rig.env.sources;
    const int ownThreads = sources.threadLimit();

    for (size_t i = 0; i < c.prints.size(); ++i) {
      SCOPED_TRACE("Print " + std::to_string(i + 1));
      const Print& p = c.prints[i];
      if (p.before) p.before(scene, sources);
      const size_t printsBefore = services->directCalls.size();
      const size_t messagesBefore = r.messages.size();
      shown.clear();
      r.print([&] { return shown.contains(checked(0, int(c.photos.size()))); });
      if (p.during) p.during(scene);
      ASSERT_TRUE(testutil::waitUntil([&] {
        return r.settled() && (r.messages.size() > messagesBefore || services->directCalls.size() > printsBefore);
      }));
      QStringList printed;
      if (services->directCalls.size() > printsBefore)
        for (const ImageItem& sent : services->directCalls.back().images)
          if (sent.duplicateCount > 0) printed << sent.id;
      EXPECT_EQ(printed, p.printed);
      QStringList named;
      for (size_t m = messagesBefore; m < r.messages.size(); ++m)
        if (r.messages[m].kind == Kind::Missing) named << r.messages[m].text;
      QStringList leftOut;
      if (!p.leftOut.isEmpty()) {
        leftOut << loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", {fileNameList(p.leftOut)});
        // The print's last word names them too.
        if (!p.printed.isEmpty()) leftOut << PrintAction::successMessage(1, 0, "₪") + "\n" + leftOut.first();
      }
      EXPECT_EQ(named, leftOut);
      // One more thread for each file that holds its worker, not one per time it was asked for.
      EXPECT_LE(sources.threadLimit(), ownThreads + heldFiles + int(scene.heldReads.size()));
    }
    // The stuck workers get an end, so that they end too.
    for (const QString& id : c.photos)
      if (id.startsWith("held"))
        if (const int writer = writerOn(QFile::encodeName(scene.path(id))); writer >= 0) ::close(writer);
  }
}

// A frame whose file was replaced, after it was chosen, by a picture too large
// to draw at print (16000 x 16000) is named at Print, as too large, with the
// photo that cannot be read; the other photos print, their cells without that frame.
TEST(PrintAction, AFrameThatCannotBeDrawnIsNamedWithThePhotosThatCannotBeRead) {
  QTemporaryDir dir;
  const QString frame = dir.filePath("frame.png");
  QImage band(60, 80, QImage::Format_ARGB32);
  band.fill(QColor(200, 30, 30, 120));
  ASSERT_TRUE(band.save(frame));
  const QString text = dir.filePath("notes.jpg");
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  ImageItem framed = photo("framed", 1, writeSmallPhoto(dir, "framed.jpg"));
  framed.frameType = FrameType::Portrait;
  ImageItem unreadable = photo("notes", 1, text);
  unreadable.frameType = FrameType::Portrait;
  ActionRig r({framed, photo("plain", 1, writeSmallPhoto(dir, "plain.jpg")), unreadable});
  ASSERT_TRUE(coretest::await(r.rig.env.flow.frames->setFrameFileForType(FrameType::Portrait, frame)).isSuccess());
  ASSERT_TRUE(hostile::writeInflatingPng(frame, 16000, 16000));
  QStringList shown;
  auto services = checkForReal(r, &shown);

  r.print([&] { return !services->directCalls.empty(); });
  ASSERT_TRUE(testutil::waitUntil([&] { return r.settled() && !services->recorded.empty(); }));
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages[0].kind, Kind::Missing);
  EXPECT_EQ(r.messages[0].text, loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", loc::isolated("notes.jpg")) + "\n" +
                                    loc::tr("מסגרות גדולות מדי, לא יודפסו: {0}", loc::isolated("frame.png")));
  QMap<QString, int> copies;
  for (const ImageItem& sent : services->directCalls[0].images) copies[sent.id] = sent.duplicateCount;
  EXPECT_EQ(copies, (QMap<QString, int>{{"framed", 1}, {"plain", 1}, {"notes", 0}}));
}

TEST(PrintAction, PreparedJobIsPrintedAndThePagesSentAreRecordedWithTheirCost) {
  ActionRig r(tenPhotos());
  r.services->ready = jobOf(3);
  r.services->fastAnswer = Success{2};  // pages 1 and 3 of 3 chosen in the preview
  r.services->price = 12.5;
  r.print();
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && r.settled(); }));
  EXPECT_EQ(r.services->prepareCalls, 0);
  EXPECT_TRUE(r.services->directCalls.empty());
  ASSERT_EQ(r.services->recorded.size(), 1u);
  EXPECT_EQ(r.services->recorded[0].pages, 2);
  EXPECT_DOUBLE_EQ(r.services->recorded[0].cost, 25.0);
  const PrintJobMeta& meta = r.services->recorded[0].meta;
  EXPECT_EQ(meta.printerName, "Office");
  EXPECT_EQ(meta.imagesCount, 10);
  EXPECT_EQ(meta.totalDuplicates, 10);
  EXPECT_EQ(r.messages.back().kind, Kind::Success);
  EXPECT_EQ(r.messages.back().text, loc::tr("הודפסו {0} דפים • עלות משוערת: {1}{2}", "2", "₪", "25.00"));
}

// A photo whose file could not be read at the import (no size) that was
// given copies afterwards is left out of the print, and the operator is told
// which; with nothing else to print, nothing is printed.
TEST(PrintAction, UnreadablePhotosWithCopiesAreLeftOutAndNamed) {
  // A name that starts with digits: isolated, it keeps its order in the Hebrew line.
  ImageItem broken = photo(QStringLiteral("broken"), 2, QStringLiteral("/photos/2024-06-01 party.jpg"));
  broken.dimensions = QSizeF();
  const QString named = QString::fromUtf8("קבצים שלא ניתן לקרוא, לא יודפסו: \u20682024-06-01 party.jpg\u2069");

  {
    // One rig at a time: each registers its own services, and a second one
    // would pull them from under the first's panel while its run ends.
    QList<ImageItem> photos = tenPhotos();
    photos.insert(3, broken);
    ActionRig r(photos);
    r.print();
    ASSERT_TRUE(testutil::waitUntil([&] { return r.settled() && !r.services->recorded.empty(); }));
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages[0].kind, Kind::Missing);
    EXPECT_EQ(r.messages[0].text, named);
    ASSERT_EQ(r.services->directCalls.size(), 1u);
    for (const ImageItem& sent : r.services->directCalls[0].images) {
      if (sent.id == broken.id) {
        EXPECT_EQ(sent.duplicateCount, 0);
      }
    }
    EXPECT_EQ(r.services->recorded[0].meta.totalDuplicates, 10);
  }

  ActionRig alone({photo(QStringLiteral("unprinted"), 0), broken});
  alone.print();
  ASSERT_TRUE(testutil::waitUntil([&] { return alone.settled() && !alone.messages.empty(); }));
  ASSERT_EQ(alone.messages.size(), 1u);
  EXPECT_EQ(alone.messages[0].text, named);
  EXPECT_EQ(alone.services->prepareCalls, 0);
  EXPECT_TRUE(alone.services->directCalls.empty());
  EXPECT_TRUE(alone.services->recorded.empty());
}

// Photos the preparation could get no picture of after all (a copy that ran
// out of time on a busy machine, a failed pre-render) are named with those
// the check named, whichever path prints the pages; the print's last word
// names them too, and the statistics count only the copies that printed.
// With no photo left, nothing is sent and the operator is told why.
TEST(PrintAction, PhotosThePreparationLeftOutAreNamedAndNotCounted) {
  ImageItem broken = photo(QStringLiteral("broken"), 1, QStringLiteral("/photos/broken.jpg"));
  broken.dimensions = QSizeF();
  const ImageItem late = photo(QStringLiteral("late"), 2, QStringLiteral("/photos/late.heic"));
  const QString named = loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", {fileNameList({broken.path, late.path})});
  struct Case {
    const char* name;
    bool direct;
    bool nothingLeft;
  };
  for (const Case c : {Case{"prepared job", false, false}, Case{"direct path", true, false},
                       Case{"prepared job, nothing left", false, true}, Case{"direct path, nothing left", true, true}}) {
    SCOPED_TRACE(c.name);
    QList<ImageItem> photos = c.nothingLeft ? QList<ImageItem>{} : tenPhotos();
    photos << broken << late;
    ActionRig r(photos);
    if (c.direct) {
      r.services->directLeftOut = {late.path};
      if (c.nothingLeft) r.services->directAnswer = Failure{GenericError(QString(), QStringLiteral("ALL_LEFT_OUT"))};
    } else {
      r.services->prepared = jobOf(c.nothingLeft ? 0 : 2);
      r.services->prepared->leftOut = {late.path};
    }
    r.print();
    ASSERT_TRUE(testutil::waitUntil([&] { return r.settled() && r.messages.size() >= 2; }));
    testutil::pump(20);
    QStringList missing;
    for (const auto& message : r.messages)
      if (message.kind == Kind::Missing) missing << message.text;
    EXPECT_TRUE(missing.contains(named));
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.back().kind, Kind::Missing);
    if (c.nothingLeft) {
      EXPECT_EQ(r.messages.back().text, named);
      EXPECT_TRUE(r.services->recorded.empty());
      EXPECT_TRUE(r.services->fastCalls.empty());
      continue;
    }
    EXPECT_EQ(r.messages.back().text, loc::tr("הודפסו {0} דפים", "1") + "\n" + named) << "the rest printed";
    ASSERT_EQ(r.services->recorded.size(), 1u);
    EXPECT_EQ(r.services->recorded[0].meta.totalDuplicates, 10);
  }
}

// PNG bytes whose header claims `width` × `height` while the pixel data is a
// few bytes: the header reads, the picture does not decode.
quint32 pngCrc(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= quint8(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray pngClaiming(quint32 width, quint32 height) {
  const auto be32 = [](quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
  };
  const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
    return be32(quint32(data.size())) + type + data + be32(pngCrc(type + data));
  };
  const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, '\x55')) +
         chunk("IEND", {});
}

// The decode at print time decides, not the header the import read: a photo
// whose header claims 40000 × 40000 is named and left out, a valid 65000 × 4
// picture prints, and only what printed is counted.
TEST(PrintAction, PhotosThatDoNotDecodeAtPrintTimeAreLeftOutAndNamed) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.jpg"), claims = dir.filePath("claims.png"), thin = dir.filePath("thin.png");
  QImage picture(120, 90, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(good));
  QImage strip(65000, 4, QImage::Format_RGB32);
  strip.fill(Qt::darkBlue);
  ASSERT_TRUE(strip.save(thin));
  QFile file(claims);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pngClaiming(40000, 40000));
  file.close();

  ActionRig r({photo("good", 1, good), photo("claims", 1, claims), photo("thin", 1, thin)});
  r.services->decodeForReal = true;
  r.print();
  ASSERT_TRUE(testutil::waitUntil([&] { return r.settled() && !r.services->recorded.empty(); }));
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages[0].text, loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", loc::isolated("claims.png")));
  ASSERT_EQ(r.services->directCalls.size(), 1u);
  QMap<QString, int> copies;
  for (const ImageItem& sent : r.services->directCalls[0].images) copies[sent.id] = sent.duplicateCount;
  EXPECT_EQ(copies, (QMap<QString, int>{{"good", 1}, {"claims", 0}, {"thin", 1}}));
  EXPECT_EQ(r.services->recorded[0].meta.totalDuplicates, 2);
}

TEST(PrintAction, SuccessMessages) {
  EXPECT_EQ(PrintAction::successMessage(0, 0, "₪"), loc::tr("הדפסה הושלמה בהצלחה"));
  EXPECT_EQ(PrintAction::successMessage(3, 0, "₪"), loc::tr("הודפסו {0} דפים", "3"));
  EXPECT_EQ(PrintAction::successMessage(3, 37.5, "₪"), loc::tr("הודפסו {0} דפים • עלות משוערת: {1}{2}", "3", "₪", "37.50"));
}

TEST(PrintAction, FailedFastPathGetsExactlyOneDirectRender) {
  ActionRig r(tenPhotos());
  r.services->ready = jobOf(3);
  r.services->fastAnswer = Failure{GenericError("page files gone", QStringLiteral("EXECUTE_ERROR"))};
  r.services->directAnswer = Failure{GenericError("host refused", QStringLiteral("ADV_PRINT_ERROR"))};
  r.print();
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && r.settled(); }));
  EXPECT_EQ(r.services->directCalls.size(), 1u);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].kind, Kind::Error);
  EXPECT_EQ(r.messages[0].text, loc::tr("שגיאה בהדפסה: {0}", "host refused"));
  EXPECT_TRUE(r.services->recorded.empty());
}

// Pages that changed after the preview are made and previewed again: the
// operator is told why before the second preview, then the print's result.
TEST(PrintAction, PagesChangedAfterThePreviewAreMadeAgainAndSaidSo) {
  ActionRig r(tenPhotos());
  r.services->ready = jobOf(3);
  r.services->fastAnswer = Failure{GenericError("changed", QStringLiteral("PAGE_CHANGED"))};
  r.services->directAnswer = Success{3};
  r.print();
  ASSERT_TRUE(testutil::waitUntil([&] { return r.messages.size() >= 2 && r.settled(); }));
  EXPECT_EQ(r.services->directCalls.size(), 1u);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0].kind, Kind::Missing);
  EXPECT_EQ(r.messages[0].text, loc::tr("דפי ההדפסה השתנו והוכנו מחדש"));
  EXPECT_EQ(r.messages[1].kind, Kind::Success);
}

// Each sending is kept pending with its pages and cost before the pages go;
// the one the host accepted is recorded under its tag, every other is dropped.
TEST(PrintAction, EverySendingIsKeptPendingThenRecordedOrDropped) {
  const Result<int> accepted = Success{2};
  const Result<int> refused = Failure{GenericError("refused", QStringLiteral("EXECUTE_ERROR"))};
  struct Case {
    const char* name;
    Result<int> fast, direct;
    QStringList calls;
  } cases[] = {
      {"the prepared pages are accepted", accepted, refused, {"pending fast-1 2 25", "record fast-1"}},
      {"the direct render is accepted after the prepared pages failed",
       refused,
       accepted,
       {"pending fast-1 1 12.5", "pending direct-1 2 25", "drop fast-1", "record direct-1"}},
      {"nothing is accepted", refused, refused, {"pending fast-1 1 12.5", "pending direct-1 1 12.5", "drop fast-1",
                                                  "drop direct-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActionRig r(tenPhotos());
    r.services->ready = jobOf(3);
    r.services->price = 12.5;
    r.services->fastAnswer = c.fast;
    r.services->directAnswer = c.direct;
    r.print();
    ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && r.settled(); }));
    EXPECT_EQ(r.services->statsCalls, c.calls);
  }
}

// The direct render's failure already reads as a print error (the service
// words it so): the red bar says it once.
TEST(PrintAction, ADirectRenderFailureIsNamedAPrintErrorOnce) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "en" : "he");
    ActionRig r(tenPhotos());
    AppLocale::setEnglish(english);
    ASSERT_EQ(loc::tr("שגיאה בהדפסה: {0}", "x").startsWith("Error"), english);
    r.services->fastAnswer = Failure{GenericError("page files gone", QStringLiteral("EXECUTE_ERROR"))};
    r.services->ready = jobOf(3);
    r.services->directAnswer =
        Failure{GenericError(loc::tr("שגיאה בהדפסה: {0}", "host refused"), QStringLiteral("ADV_PRINT_ERROR"))};
    r.print();
    ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && r.settled(); }));
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, loc::tr("שגיאה בהדפסה: {0}", "host refused"));
  }
  AppLocale::setEnglish(false);
}

TEST(PrintAction, ClosedPreviewRecordsAndShowsNothing) {
  ActionRig r(tenPhotos());
  r.services->ready = jobOf(3);
  r.services->fastAnswer = Failure{GenericError("closed", QStringLiteral("CANCELLED"))};
  r.print();
  ASSERT_TRUE(testutil::waitUntil([&] { return r.settled(); }));
  testutil::pump(30);
  EXPECT_TRUE(r.services->directCalls.empty());
  EXPECT_TRUE(r.services->recorded.empty());
  EXPECT_TRUE(r.messages.empty());
}

TEST(PrintAction, DirectPrintAcceptedAfterCancelIsRecordedAndLeavesTheNewerRunAlone) {
  ActionRig r(tenPhotos());
  r.services->holdDirect = true;  // no job could be prepared: the direct path
  r.services->directAnswer = Success{3};
  r.print([&] { return r.services->directCalls.size() == 1u; });
  ASSERT_EQ(r.services->directCalls.size(), 1u);
  EXPECT_EQ(r.progressMessage(), loc::tr("שולח להדפסה..."));
  r.pressCancel();
  EXPECT_TRUE(r.settled());

  // A second print waits for its preparation while the first one's host answers.
  r.services->holdPreparation = true;
  r.print([&] { return r.services->prepareCalls == 2; });
  ASSERT_TRUE(r.progress().isOpen());
  r.services->holdDirect = false;
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.services->recorded.empty(); }));
  testutil::pump(50);
  EXPECT_EQ(r.services->recorded[0].pages, 3);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages.back().text, loc::tr("הודפסו {0} דפים", "3"));
  EXPECT_TRUE(r.progress().isOpen());
  EXPECT_TRUE(r.state().isPrinting());
  EXPECT_FALSE(r.rig.panel->printButton()->isEnabled());

  r.pressCancel();
  r.services->holdPreparation = false;
  EXPECT_TRUE(testutil::waitUntil([&] { return r.settled(); }));
}

}  // namespace
