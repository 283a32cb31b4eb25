// Every route that takes a file or folder from the operator, walked with that
// file on a share that stopped answering (the held-file seam holds every look
// at it): the window's thread asks the share nothing, the route gives up
// within its limit and names what it left out, and a page the operator leaves
// meanwhile goes at once, its work still held.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDirIterator>
#include <unistd.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <optional>
#include <thread>
#include <vector>

#include "app/core/localization/tr.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/presentation/collage_canvas.h"
#include "app/features/collage/presentation/collage_page.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/frame_designer/presentation/elements_panel.h"
#include "app/features/frame_designer/presentation/frame_designer_page.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/features/home/presentation/batch_history_dialog.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_frame_actions.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/printing/presentation/preview_page_card.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/presentation/print_sidebar_state.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/settings/settings_page.h"
#include "app/features/starred/starred_page.h"
#include "app/features/stats/stats_page.h"
#include "app/shared/chooser_file_dialogs.h"
#include "app/shared/chooser_overlay.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/message_bar.h"
#include "app/startup/service_registration.h"
#include "app/startup/vexilo_pro_app.h"
#include "base/face/blazeface_detector.h"
#include "tests/core/core_test_util.h"
#include "tests/support/app_window.h"
#include "tests/support/cups_print_fixture.h"
#include "tests/support/test_util.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

namespace {

// Short, so that each route gives up on the held file while the test waits,
// yet long enough for the local files a row readies on a loaded machine.
constexpr std::chrono::seconds kFileLimit(5);
constexpr const char* kShare = "share_held";

// The operator's answers in every file dialog.
struct Answers : FileDialogs {
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget> parent, OpenFilesRequest request) override {
    if (chooser) {
      QCoro::Task<FileDialogAnswer> asking = chooser->openFiles(parent, std::move(request));
      co_return co_await std::move(asking);
    }
    const QStringList chosen = open;
    co_return FileDialogAnswer::chosenPaths(chosen);
  }
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget> parent, SaveFileRequest request) override {
    if (chooser) {
      QCoro::Task<FileDialogAnswer> asking = chooser->saveFile(parent, std::move(request));
      co_return co_await std::move(asking);
    }
    const QString chosen = save;
    co_return FileDialogAnswer::chosenPaths({chosen});
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget> parent, PickFolderRequest request) override {
    if (chooser) {
      QCoro::Task<FileDialogAnswer> asking = chooser->pickFolder(parent, std::move(request));
      co_return co_await std::move(asking);
    }
    const QString chosen = folder;
    co_return FileDialogAnswer::chosenPaths({chosen});
  }
  QStringList open;
  QString save;
  QString folder;
  // When set, asked instead (the rows of the chooser's own actions).
  FileDialogs* chooser = nullptr;
};

struct Route;

// The real services with a short file limit, the application's window, and a
// share folder holding a photo, a frame and an element, all readable until
// the row holds the share.
class HeldRoutes : public ::testing::Test {
 public:
  void SetUp() override {
    ServiceConfig config;
    config.preferencesPath = dir.filePath(QStringLiteral("preferences.json"));
    config.messenger = messenger;
    config.fileLimit = kFileLimit;
    // The fetched model, so that the face detection reaches the photo's read.
    config.faceModelPath = testutil::binDir() / face::kModelRelativePath;
    coretest::await(registerServices(config));
    servicesRegistered();
    ASSERT_FALSE(HasFatalFailure());
    auto answers = std::make_unique<Answers>();
    dialogs = answers.get();
    ServiceLocator::registerSingleton<FileDialogs>(std::move(answers));
    ASSERT_TRUE(QDir().mkpath(share()));
    ASSERT_TRUE(picture(QSize(300, 400), Qt::darkCyan).save(local(QStringLiteral("local.jpg"))));
    ASSERT_TRUE(picture(QSize(300, 400), Qt::darkYellow).save(shared(QStringLiteral("photo.jpg"))));
    ASSERT_TRUE(picture(QSize(400, 400), Qt::transparent).save(shared(QStringLiteral("frame.png"))));
    ASSERT_TRUE(picture(QSize(60, 60), Qt::red).save(shared(QStringLiteral("element.png"))));
    window = std::make_unique<testutil::AppWindow>(true, QSize(1400, 900));
    auto* page = qobject_cast<HomePage*>(window->root->currentPage());
    ASSERT_NE(page, nullptr);
    home = page->state();
    QObject::connect(home->importController(), &HomeImportController::messageShown,
                     [this](const QString& text) { messages << text; });
  }
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Before the window comes.
  virtual void servicesRegistered() {}

  // Readies the route, holds the share (every look at it, or as `hold`
  // makes it) and starts it.
  void walk(const Route& route, std::function<std::unique_ptr<testutil::TimedFileHold>()> hold = {});

  static QImage picture(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
  }
  QString share() const { return dir.filePath(QString::fromLatin1(kShare)); }
  QString shared(const QString& name) const { return QDir(share()).filePath(name); }
  QString local(const QString& name) const { return dir.filePath(name); }

  // Whether a message seen so far names `name` as left out: a line that
  // tells of a success (a file saved under that name) does not count.
  bool told(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      QList<MessageBar*> bars = top->findChildren<MessageBar*>();
      if (auto* bar = qobject_cast<MessageBar*>(top)) bars << bar;
      for (MessageBar* bar : bars)
        if (bar->isVisible()) messages << bar->text();
    }
    // The enhancement tells its end in its panel.
    if (const EffectsSidebar* panel = home->effectsSidebar(); panel && panel->enhanceMessage())
      messages << *panel->enhanceMessage();
    messages.removeDuplicates();
    for (const QString& text : messages)
      for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(name) && !isSuccess(line)) return true;
    return false;
  }

  // Whether `line` is one of the routes' words of success.
  static bool isSuccess(const QString& line) {
    static const char* const kSuccesses[] = {
        "הקובץ נשמר בהצלחה: {0}", "הקולאז׳ נשמר בהצלחה: {0}", "CSV נשמר: {0}", "דוח נשמר: {0}",
        "נשמרו {0} קבצים ל: {1}", "נשמר: {0}",
    };
    for (const char* success : kSuccesses) {
      QString pattern = QRegularExpression::escape(loc::tr(success));
      pattern.replace(QRegularExpression(QStringLiteral(R"(\\\{\d\\\})")), QStringLiteral(".*"));
      if (QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(line).hasMatch()) return true;
    }
    return false;
  }

  template <class Page>
  Page* pushed(std::function<void()> open) {
    open();
    Page* page = nullptr;
    EXPECT_TRUE(testutil::waitUntil([&] { return (page = qobject_cast<Page*>(window->root->currentPage())); }));
    return page;
  }

  FrameDesignerPage* designerWithAProject() {
    auto* page = pushed<FrameDesignerPage>([this] { home->openFrameDesigner(); });
    if (page) page->createNewProject(FrameTemplate::getDefaultTemplates().front());
    testutil::pump(50);
    return page;
  }

  // The collage page over a collage of one row of `cols` cells, a local photo in the first.
  CollagePage* collageWithALocalPhoto(int cols) {
    CollageService& collage = ServiceLocator::get<CollageService>();
    MagnetSizeModel size;
    size.widthCm = 5;
    size.heightCm = 5;
    collage.createNewProject(QStringLiteral("held"), size, 1, cols);
    EXPECT_EQ(coretest::await(collage.addReadablePhotoToCell(0, 0, local(QStringLiteral("local.jpg")))),
              CollageService::Placing::Placed);
    auto* page = pushed<CollagePage>([this] { home->openCollage(); });
    EXPECT_TRUE(testutil::waitUntil([&] { return page && page->canvas() && page->canvas()->canvasSize(); }));
    return page;
  }

  // The home page with `path` brought in, one copy of it to print.
  void withPhoto(const QString& path) {
    ImageManager& images = ServiceLocator::get<ImageManager>();
    home->importController()->handleDroppedFiles({path});
    EXPECT_TRUE(testutil::waitUntil(
        [&] { return images.images().size() == 1 && !home->importController()->isUploading(); },
        testutil::kRealWorkMs));
    home->handleDuplicateCountChanged(images.images().first().id, 1);
    EXPECT_TRUE(testutil::waitUntil([&] {
      const QList<ImageItem>& shown = home->printPanel()->state().images();
      return shown.size() == 1 && shown.first().duplicateCount == 1;
    }));
  }

  // The host's, for the print; none for the rest.
  engine::BinaryMessenger* messenger = nullptr;
  coretest::CleanState clean;
  QTemporaryDir dir;
  testutil::ScopedEnv work{"STICKORA_WORK_DIR", dir.filePath("work").toStdString()};
  testutil::ScopedEnv cache{"XDG_CACHE_HOME", dir.filePath("cache").toStdString()};
  testutil::ScopedEnv data{"XDG_DATA_HOME", dir.filePath("data").toStdString()};
  Answers* dialogs = nullptr;
  std::unique_ptr<testutil::AppWindow> window;
  HomePageState* home = nullptr;
  QStringList messages;
};

struct Route {
  const char* name;
  // Why the row is not walked yet: the route is bounded by other work.
  const char* waitsFor;
  // What the route's message names when it leaves the held file out.
  const char* named;
  // Readies the route with the share still answering; the page the route
  // runs on, or null for the home page (which is never left).
  std::function<QWidget*(HeldRoutes&)> ready;
  // Starts the route on the held share.
  std::function<void(HeldRoutes&, QWidget*)> start;
};

void HeldRoutes::walk(const Route& route, std::function<std::unique_ptr<testutil::TimedFileHold>()> hold) {
  QPointer<QWidget> page = route.ready(*this);
  ASSERT_FALSE(HasFatalFailure());
  const bool onAPage = !page.isNull();
  testutil::pump(100);
  messages.clear();

  const std::unique_ptr<testutil::TimedFileHold> holding =
      hold ? hold() : std::make_unique<testutil::TimedFileHold>(kShare);
  testutil::TimedFileHold& held = *holding;
  testutil::WindowThreadStats stats(kShare);
  route.start(*this, page);
  const QString named = QString::fromLatin1(route.named);
  ASSERT_TRUE(testutil::waitUntil([&] { return told(named) || held.expired(); }, testutil::kRealWorkMs));
  EXPECT_FALSE(held.expired()) << "the route waited for the share: " << messages.join(" | ").toStdString();
  if (page) {
    // Its work reaches the held file (a render may come first) and is still held when the operator leaves.
    EXPECT_TRUE(testutil::waitUntil([&] { return held.waiting() > 0 || held.expired(); }, testutil::kRealWorkMs));
    window->root->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_FALSE(held.expired()) << "leaving the page waited for the share";
    EXPECT_GT(held.waiting(), 0) << "the page went only once the share answered";
    // A wait bounded by a few seconds is a wait all the same.
    EXPECT_EQ(stats.waitsForWork(), 0) << "leaving the page waited for its work";
  }
  stats.stop();
  EXPECT_EQ(stats.count(), 0);
  held.release();
  if (onAPage) {
    // The held work ends after its page is gone: it tells nothing more.
    const QStringList before = messages;
    ASSERT_TRUE(testutil::waitUntil([&] { return held.waiting() == 0; }));
    testutil::pump(500);
    told(named);
    EXPECT_EQ(messages, before) << "the work of a page that was gone still spoke";
  }
}

class HeldRoute : public HeldRoutes, public ::testing::WithParamInterface<Route> {};

// A row is named by its route, not by its bytes.
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

TEST_P(HeldRoute, AsksTheWindowNothingGivesUpNamesTheFileAndLeavesAtOnce) {
  const Route& route = GetParam();
  if (route.waitsFor) GTEST_SKIP() << route.name << ": " << route.waitsFor;
  walk(route);
}

QWidget* onHome(HeldRoutes&) { return nullptr; }

const Route kRoutes[] = {
    {"upload", nullptr, "photo.jpg", onHome,
     [](HeldRoutes& t, QWidget*) {
       t.dialogs->open = {t.shared("photo.jpg")};
       t.home->importController()->uploadImages();
     }},
    {"drop", nullptr, "photo.jpg", onHome,
     [](HeldRoutes& t, QWidget*) { t.home->importController()->handleDroppedFiles({t.shared("photo.jpg")}); }},
    {"history", nullptr, "photo.jpg",
     [](HeldRoutes& t) -> QWidget* {
       ImageManager& images = ServiceLocator::get<ImageManager>();
       t.home->importController()->handleDroppedFiles({t.shared("photo.jpg")});
       EXPECT_TRUE(testutil::waitUntil([&] { return images.images().size() == 1; }, testutil::kRealWorkMs));
       images.clearAllImages();
       return nullptr;
     },
     [](HeldRoutes& t, QWidget*) {
       t.home->batchHistory()->showBatchHistory();
       BatchHistoryDialog* dialog = nullptr;
       ASSERT_TRUE(testutil::waitUntil([&] {
         return (dialog = t.window->root->window()->findChild<BatchHistoryDialog*>()) && !dialog->tiles().isEmpty();
       }));
       dialog->tiles().first()->click();
     }},
    {"frame chip", nullptr, "frame.png", onHome,
     [](HeldRoutes& t, QWidget*) {
       t.dialogs->open = {t.shared("frame.png")};
       t.home->frameActions()->handleFrameTypeSelection(FrameType::Landscape);
     }},
    {"frame sheet", nullptr, "frame.png",
     [](HeldRoutes& t) -> QWidget* {
       const QString first = t.local("first_frame.png");
       EXPECT_TRUE(HeldRoutes::picture(QSize(400, 400), Qt::transparent).save(first));
       t.dialogs->open = {first};
       t.home->frameActions()->handleFrameTypeSelection(FrameType::Landscape);
       EXPECT_TRUE(testutil::waitUntil([] { return ServiceLocator::get<FrameManager>().hasFrameFileForType(FrameType::Landscape); },
                                       testutil::kRealWorkMs));
       return nullptr;
     },
     [](HeldRoutes& t, QWidget*) {
       t.dialogs->open = {t.shared("frame.png")};
       t.home->frameActions()->replaceFrame(FrameType::Landscape);
     }},
    {"designer frame", nullptr, "frame.png",
     [](HeldRoutes& t) -> QWidget* { return t.pushed<FrameDesignerPage>([&] { t.home->openFrameDesigner(); }); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->open = {t.shared("frame.png")};
       static_cast<FrameDesignerPage*>(page)->uploadCustomFrame();
     }},
    {"designer element", nullptr, "element.png", [](HeldRoutes& t) -> QWidget* { return t.designerWithAProject(); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->open = {t.shared("element.png")};
       ElementsPanel* panel = static_cast<FrameDesignerPage*>(page)->elementsPanel();
       ASSERT_NE(panel, nullptr);
       panel->uploadElement();
     }},
    {"designer element copy", nullptr, "element.png", onHome,
     [](HeldRoutes& t, QWidget*) {
       // What the elements panel asks once it read the element's size.
       auto copying = FrameDesignerService::instance().addCustomElementFromFile(
           QSizeF(60, 60), QStringLiteral("element.png"), t.shared("element.png"));
       QCoro::connect(std::move(copying), t.window->root, [&t](const Result<ElementAsset>& added) {
         if (added.isFailure()) t.messages << added.error()->message;
       });
     }},
    {"designer export", nullptr, "design.png", [](HeldRoutes& t) -> QWidget* { return t.designerWithAProject(); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->save = t.shared("design.png");
       static_cast<FrameDesignerPage*>(page)->exportProject();
     }},
    {"collage add", nullptr, "photo.jpg", [](HeldRoutes& t) -> QWidget* { return t.collageWithALocalPhoto(2); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->open = {t.shared("photo.jpg")};
       static_cast<CollagePage*>(page)->addPhotos();
     }},
    {"collage replace", nullptr, "photo.jpg", [](HeldRoutes& t) -> QWidget* { return t.collageWithALocalPhoto(1); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->open = {t.shared("photo.jpg")};
       CollageCanvas* canvas = static_cast<CollagePage*>(page)->canvas();
       ASSERT_TRUE(canvas->canvasSize());
       const QPoint middle = canvas->fromCanvas(QPointF(canvas->canvasSize()->width() / 2,
                                                        canvas->canvasSize()->height() / 2))
                                 .toPoint();
       QContextMenuEvent event(QContextMenuEvent::Mouse, middle, canvas->mapToGlobal(middle));
       QApplication::sendEvent(canvas, &event);
       auto* menu = canvas->findChild<QMenu*>(QStringLiteral("collageCellMenu"));
       ASSERT_NE(menu, nullptr);
       menu->actions().front()->trigger();
       menu->close();
     }},
    {"collage drop", nullptr, "photo.jpg", [](HeldRoutes& t) -> QWidget* { return t.collageWithALocalPhoto(2); },
     [](HeldRoutes& t, QWidget* page) {
       CollageCanvas* canvas = static_cast<CollagePage*>(page)->canvas();
       ASSERT_TRUE(canvas->canvasSize());
       // On the free cell.
       const QPointF at = canvas->fromCanvas(QPointF(canvas->canvasSize()->width() * 3 / 4,
                                                     canvas->canvasSize()->height() / 2));
       QMimeData data;
       data.setUrls({QUrl::fromLocalFile(t.shared("photo.jpg"))});
       QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
       QApplication::sendEvent(canvas, &enter);
       QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
       QApplication::sendEvent(canvas, &drop);
     }},
    {"collage export", nullptr, "collage.png", [](HeldRoutes& t) -> QWidget* { return t.collageWithALocalPhoto(1); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->save = t.shared("collage.png");
       static_cast<CollagePage*>(page)->exportCollage();
     }},
    {"starred drop", nullptr, "photo.jpg",
     [](HeldRoutes& t) -> QWidget* { return t.pushed<StarredPage>([&] { t.home->openStarred(); }); },
     [](HeldRoutes& t, QWidget* page) { static_cast<StarredPage*>(page)->handleDroppedFiles({t.shared("photo.jpg")}); }},
    {"export of single pictures", nullptr, "photo.jpg",
     [](HeldRoutes& t) -> QWidget* {
       t.withPhoto(t.shared("photo.jpg"));
       return nullptr;
     },
     [](HeldRoutes& t, QWidget*) {
       t.dialogs->folder = t.local("out");
       t.home->printPanel()->exportButton()->click();
     }},
    {"export of single pictures to a folder on the share", nullptr, kShare,
     [](HeldRoutes& t) -> QWidget* {
       t.withPhoto(t.local("local.jpg"));
       EXPECT_TRUE(QDir().mkpath(t.shared("out")));
       return nullptr;
     },
     [](HeldRoutes& t, QWidget*) {
       t.dialogs->folder = t.shared("out");
       t.home->printPanel()->exportButton()->click();
     }},
    {"statistics CSV", nullptr, kShare,
     [](HeldRoutes& t) -> QWidget* { return t.pushed<StatsPage>([&] { t.home->openStatistics(); }); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->folder = t.share();
       static_cast<StatsPage*>(page)->exportCsv();
     }},
    {"diagnostics report", nullptr, kShare,
     [](HeldRoutes& t) -> QWidget* { return t.pushed<SettingsPage>([&] { t.home->openSettings(); }); },
     [](HeldRoutes& t, QWidget* page) {
       t.dialogs->folder = t.share();
       static_cast<SettingsPage*>(page)->exportDiagnostics();
     }},
    {"enhancement", nullptr, "photo.jpg",
     [](HeldRoutes& t) -> QWidget* {
       t.withPhoto(t.shared("photo.jpg"));
       t.home->toggleEffectsForImage(ServiceLocator::get<ImageManager>().images().first());
       EXPECT_TRUE(testutil::waitUntil([&] { return t.home->effectsSidebar()->isVisible(); }));
       return nullptr;
     },
     [](HeldRoutes& t, QWidget*) { t.home->effectsSidebar()->runAutoEnhance(); }},
    {"faces", nullptr, "photo.jpg",
     [](HeldRoutes& t) -> QWidget* {
       ImageManager& images = ServiceLocator::get<ImageManager>();
       t.home->importController()->handleDroppedFiles({t.shared("photo.jpg")});
       EXPECT_TRUE(testutil::waitUntil([&] { return images.images().size() == 1; }, testutil::kRealWorkMs));
       return nullptr;
     },
     [](HeldRoutes& t, QWidget*) {
       t.home->detectFaceSingle(ServiceLocator::get<ImageManager>().images().first());
     }},
};

std::string rowName(const ::testing::TestParamInfo<Route>& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, HeldRoute, ::testing::ValuesIn(kRoutes), rowName);

// The chooser process at a folder of the share, which stops answering in the
// chooser's face as the operator acts in it (held_chooser holds from its
// script's step "hold"): that folder alone, or the whole share from its root.
// The program's window asks the share nothing; the action either ends with
// the chooser's answer or is told as not answering within the chooser's
// limit (by the window, which names the folder the chooser is caught in, or
// by the chooser's own dialog), and the window's Cancel ends the chooser.
class HeldChooser;

struct ChooserRoute {
  enum class Held { Folder, Root };
  enum class Asked { Open, Save, Folder };
  const char* name;
  Held held;
  Asked asked;
  // The folder the chooser opens at, and the operator's steps in it.
  std::function<QString(const HeldChooser&)> start;
  std::function<QStringList(const HeldChooser&)> steps;
  // The folder told as not answering; none: the action ends with `chosen`.
  std::function<QString(const HeldChooser&)> told;
  std::function<QStringList(const HeldChooser&)> chosen = {};
};

// The chooser's answer, as the route that asked got it. Returned as a copy:
// QCoro's co_return of a non-const lvalue moves from it.
struct RecordedChooser : FileDialogs {
  explicit RecordedChooser(QStringList arguments) : chooser(QStringLiteral(STICKORA_HELD_CHOOSER), arguments) {}
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget> parent, OpenFilesRequest request) override {
    QCoro::Task<FileDialogAnswer> asking = chooser.openFiles(parent, std::move(request));
    answer = co_await std::move(asking);
    co_return FileDialogAnswer(*answer);
  }
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget> parent, SaveFileRequest request) override {
    QCoro::Task<FileDialogAnswer> asking = chooser.saveFile(parent, std::move(request));
    answer = co_await std::move(asking);
    co_return FileDialogAnswer(*answer);
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget> parent, PickFolderRequest request) override {
    QCoro::Task<FileDialogAnswer> asking = chooser.pickFolder(parent, std::move(request));
    answer = co_await std::move(asking);
    co_return FileDialogAnswer(*answer);
  }
  ChooserFileDialogs chooser;
  std::optional<FileDialogAnswer> answer;
};

// The choosers this test program started that still run.
int choosersRunning() {
  int running = 0;
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    QFile stat(it.next() + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    if (fields.size() > 3 && fields.at(1) == "(held_chooser)" && fields.at(3).toInt() == ::getpid() &&
        fields.at(2) != "Z")
      ++running;
  }
  return running;
}

// The share holds a folder "album" with a photo and a folder "sub"; beside
// the share are a local folder and the operator's home, with a photo.
class HeldChooser : public HeldRoutes, public ::testing::WithParamInterface<ChooserRoute> {
 public:
  QString album() const { return shared(QStringLiteral("album")); }
  QString sub() const { return shared(QStringLiteral("album/sub")); }
  QString localFolder() const { return dir.filePath(QStringLiteral("local")); }
  QString homeFolder() const { return dir.filePath(QStringLiteral("home")); }
  QString inHome(const QString& name) const { return QDir(homeFolder()).filePath(name); }

  // Outlives the window: a row that fails leaves its ask to end with it.
  std::unique_ptr<RecordedChooser> chooser;
};

void PrintTo(const ChooserRoute& route, std::ostream* out) { *out << route.name; }

TEST_P(HeldChooser, AsksTheWindowNothingAndEndsOrTellsWithinItsLimit) {
  const ChooserRoute& route = GetParam();
  ASSERT_TRUE(QDir().mkpath(sub()) && QDir().mkpath(localFolder()) && QDir().mkpath(homeFolder()));
  ASSERT_TRUE(picture(QSize(30, 30), Qt::blue).save(inHome(QStringLiteral("t.jpg"))));
  ASSERT_TRUE(picture(QSize(30, 30), Qt::green).save(QDir(album()).filePath(QStringLiteral("photo.jpg"))));
  testutil::ScopedEnv ownHome("HOME", homeFolder().toStdString());
  const std::string fragment =
      route.held == ChooserRoute::Held::Root ? std::string(kShare) : std::string(kShare) + "/album";
  testutil::ScopedEnv held("STICKORA_HELD_FRAGMENT", fragment);
  const QString notes = dir.filePath(QStringLiteral("chooser_notes.txt"));
  QStringList arguments{QStringLiteral("--yes"), notes};
  for (const QString& step : route.steps(*this)) arguments << QStringLiteral("--do") << step;
  chooser = std::make_unique<RecordedChooser>(arguments);
  dialogs->chooser = chooser.get();
  const QString start = route.start(*this);
  ASSERT_TRUE(PrintPreferencesService::saveLastImportDir(start).isSuccess());

  testutil::WindowThreadStats stats(kShare);
  const QPointer<QWidget> parent(home);
  std::optional<QCoro::Task<FileDialogAnswer>> asking;
  switch (route.asked) {
    case ChooserRoute::Asked::Open:
      home->importController()->uploadImages();
      break;
    case ChooserRoute::Asked::Save:
      asking.emplace(FileDialogs::current().saveFile(parent, {QStringLiteral("שמירה"), start, {}, {}, QStringLiteral("png")}));
      break;
    case ChooserRoute::Asked::Folder:
      asking.emplace(FileDialogs::current().pickFolder(parent, {QStringLiteral("תיקייה"), start}));
      break;
  }
  const auto answered = [&] { return chooser->answer.has_value(); };
  if (!route.told) {
    ASSERT_TRUE(testutil::waitUntil(answered, testutil::kRealWorkMs)) << "the chooser did not answer";
    EXPECT_EQ(chooser->answer->status, FileDialogAnswer::Status::Chosen);
    EXPECT_EQ(chooser->answer->paths, route.chosen(*this));
  } else {
    const QString folder = route.told(*this);
    const QString byTheWindow =
        loc::tr("התיקייה {0} אינה עונה כעת. אפשר לחכות או לבטל את הבחירה.", loc::isolatedPath(folder));
    const QString byTheChooser = loc::tr("התיקייה {0} אינה עונה כעת. אפשר לנסות שוב בעוד רגע או לבחור תיקייה אחרת.",
                                         loc::isolatedPath(folder));
    QPointer<ChooserOverlay> overlay;
    const auto toldByTheChooser = [&] {
      QFile noted(notes);
      return noted.open(QIODevice::ReadOnly) && QString::fromUtf8(noted.readAll()).split(QLatin1Char('\n')).contains(byTheChooser);
    };
    ASSERT_TRUE(testutil::waitUntil([&] {
      overlay = window->root->window()->findChild<ChooserOverlay*>();
      return (overlay && (overlay->messageText() == byTheWindow || toldByTheChooser())) || answered();
    }, testutil::kRealWorkMs)) << (overlay ? overlay->messageText().toStdString() : "no overlay");
    ASSERT_FALSE(answered()) << "the chooser answered";
    overlay->cancelButton()->click();
    ASSERT_TRUE(testutil::waitUntil(answered, testutil::kRealWorkMs));
    EXPECT_EQ(chooser->answer->status, FileDialogAnswer::Status::Cancelled);
  }
  EXPECT_TRUE(testutil::waitUntil([] { return choosersRunning() == 0; }, testutil::kRealWorkMs));
  stats.stop();
  EXPECT_EQ(stats.count(), 0);
}

QStringList holdThen(QStringList steps) { return QStringList{QStringLiteral("hold")} + steps; }

// Each action, at a folder of the share that stops answering alone and at one
// of a share whose root stops answering.
std::vector<ChooserRoute> chooserRoutes() {
  using Held = ChooserRoute::Held;
  using Asked = ChooserRoute::Asked;
  std::vector<ChooserRoute> routes;
  for (const Held held : {Held::Folder, Held::Root}) {
    using Folder = std::function<QString(const HeldChooser&)>;
    const bool root = held == Held::Root;
    const Folder album = [](const HeldChooser& t) { return t.album(); };
    const Folder share = [](const HeldChooser& t) { return t.share(); };
    const Folder sub = [](const HeldChooser& t) { return t.sub(); };
    const auto steps = [](QStringList played) { return [played](const HeldChooser&) { return holdThen(played); }; };
    const auto homePhoto = [](const HeldChooser& t) { return QStringList{t.inHome(QStringLiteral("t.jpg"))}; };
    const ChooserRoute ofHeld[] = {
        {"click a listed file in a save dialog", held, Asked::Save, album, steps({QStringLiteral("click:photo.jpg")}),
         album},
        // Into the held folder from the share; into a folder of it when the root holds.
        {"enter a folder", held, Asked::Open, root ? album : share,
         steps({root ? QStringLiteral("enter:sub") : QStringLiteral("enter:album")}), root ? sub : album},
        {"Up", held, Asked::Open, sub, steps({QStringLiteral("up")}), album},
        {"Back", held, Asked::Open, album,
         [](const HeldChooser& t) {
           return QStringList{QStringLiteral("goto:") + t.localFolder(), QStringLiteral("hold"), QStringLiteral("back")};
         },
         album},
        {"a place", held, Asked::Open, [](const HeldChooser& t) { return t.localFolder(); },
         [](const HeldChooser& t) { return holdThen({QStringLiteral("place:") + t.album()}); }, album},
        {"type a path from ~", held, Asked::Open, album, steps({QStringLiteral("type:~/t.jpg")}), {}, homePhoto},
        {"type a path from $HOME", held, Asked::Open, album, steps({QStringLiteral("type:$HOME/t.jpg")}), {},
         homePhoto},
        {"type $HOME in a folder picker", held, Asked::Folder, album, steps({QStringLiteral("type:$HOME")}), {},
         [](const HeldChooser& t) { return QStringList{t.homeFolder()}; }},
        {"save onto an existing name", held, Asked::Save, album, steps({QStringLiteral("type:photo.jpg")}), album},
    };
    routes.insert(routes.end(), std::begin(ofHeld), std::end(ofHeld));
  }
  return routes;
}

std::string chooserRowName(const ::testing::TestParamInfo<ChooserRoute>& info) {
  std::string name = info.param.held == ChooserRoute::Held::Root ? "root_held_" : "folder_held_";
  for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryChooserAction, HeldChooser, ::testing::ValuesIn(chooserRoutes()), chooserRowName);

// Every kind of ask at a path on the held share waits while it is held, as on
// a share that stopped answering: the rows above rely on that.
TEST(HeldShare, HoldsEveryAskAtItsPaths) {
  QTemporaryDir dir;
  const std::string share = QFile::encodeName(dir.filePath(QString::fromLatin1(kShare))).toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(share)));
  const std::string file = share + "/a";
  FILE* made = std::fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  struct Case {
    const char* name;
    std::function<void()> ask;
  } cases[] = {
      {"opendir", [&] {
         if (DIR* listing = ::opendir(share.c_str())) ::closedir(listing);
       }},
      {"mkdir", [&] { ::mkdir((share + "/made").c_str(), 0700); }},
      {"rename", [&] { std::rename(file.c_str(), (share + "/moved").c_str()); }},
      {"realpath", [&] { std::free(::realpath(share.c_str(), nullptr)); }},
      {"statfs", [&] {
         struct statfs about {};
         ::statfs(share.c_str(), &about);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::TimedFileHold held(kShare);
    std::atomic<bool> done{false};
    std::thread asking([&] {
      c.ask();
      done = true;
    });
    EXPECT_TRUE(testutil::waitUntil([&] { return held.waiting() > 0 || done; }));
    EXPECT_FALSE(done) << "the ask went past the held share";
    held.release();
    asking.join();
  }
}

// The print needs a printer: the host's printing channel over the private CUPS server.
class HeldPrint : public HeldRoutes {
 public:
  void SetUp() override {
    if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
    CupsPrintTest::readyPrinter();
    ASSERT_FALSE(HasFatalFailure());
    messenger = &host.messenger;
    HeldRoutes::SetUp();
  }
  void servicesRegistered() override { CupsPrintTest::lastPaperA4(); }
  void TearDown() override {
    // The background preparation may still be on the photo the print left out.
    CupsPrintTest::endPreparation();
    HeldRoutes::TearDown();
  }

  gridtest::GridChannel host;
};

TEST_F(HeldPrint, AsksTheWindowNothingGivesUpNamesTheFileAndLeavesAtOnce) {
  walk({"Print", nullptr, "photo.jpg",
        [](HeldRoutes& t) -> QWidget* {
          t.withPhoto(t.shared("photo.jpg"));
          PrintSidebarState& panel = t.home->printPanel()->state();
          EXPECT_TRUE(testutil::waitUntil(
              [&] { return panel.selectedPrinter() && panel.selectedPaper() && !panel.loadingPapers(); },
              testutil::kRealWorkMs));
          return nullptr;
        },
        [](HeldRoutes& t, QWidget*) { t.home->printPanel()->printButton()->click(); }});
}

// The home page with a local photo to print in a frame from the share, chosen
// while the share answered.
void withASharedFrame(HeldRoutes& t, const QString& frame) {
  t.withPhoto(t.local(QStringLiteral("local.jpg")));
  t.dialogs->open = {frame};
  t.home->frameActions()->handleFrameTypeSelection(FrameType::Portrait);
  PrintSidebarState& panel = t.home->printPanel()->state();
  EXPECT_TRUE(testutil::waitUntil(
      [&] {
        return !panel.images().isEmpty() && panel.images().first().frameType == FrameType::Portrait &&
               panel.selectedPrinter() && panel.selectedPaper() && !panel.loadingPapers();
      },
      testutil::kRealWorkMs));
}

TEST_F(HeldPrint, FrameHeldAtPrint) {
  walk({"frame held at Print", nullptr, "frame.png",
        [](HeldRoutes& t) -> QWidget* {
          withASharedFrame(t, t.shared(QStringLiteral("frame.png")));
          return nullptr;
        },
        [](HeldRoutes& t, QWidget*) { t.home->printPanel()->printButton()->click(); }});
  // The print goes on to its preview, which is closed.
  PrintSidebarState& panel = home->printPanel()->state();
  EXPECT_TRUE(testutil::waitUntil([&] {
    if (auto* preview = window->root->window()->findChild<PrintPreviewDialog*>()) preview->reject();
    return !panel.isPrinting();
  }, testutil::kRealWorkMs));
}

// A frame on the share that stops answering before Print: the photos come to
// the preview without it, and the frame is named as left out before the
// preview opens and in the preview itself.
TEST_F(HeldPrint, AFrameHeldAtPrintIsLeftOutAndNamedBeforeThePreview) {
  const QString frame = shared(QStringLiteral("red_frame.png"));
  QImage red(400, 400, QImage::Format_ARGB32);
  red.fill(Qt::red);
  for (int y = 60; y < 340; ++y)
    for (int x = 60; x < 340; ++x) red.setPixelColor(x, y, Qt::transparent);
  ASSERT_TRUE(red.save(frame));
  withASharedFrame(*this, frame);
  ASSERT_FALSE(HasFatalFailure());
  testutil::pump(100);
  messages.clear();

  testutil::TimedFileHold held(kShare);
  home->printPanel()->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  bool toldFirst = false;
  ASSERT_TRUE(testutil::waitUntil(
      [&] {
        const bool toldNow = told(QStringLiteral("red_frame.png"));
        preview = window->root->window()->findChild<PrintPreviewDialog*>();
        if (!preview) toldFirst = toldNow;
        return (preview && preview->card(0) && preview->card(0)->content() == PreviewPageCard::Content::Picture) ||
               held.expired();
      },
      testutil::kRealWorkMs));
  EXPECT_FALSE(held.expired()) << "Print waited for the share";
  EXPECT_TRUE(toldFirst) << messages.join(" | ").toStdString();
  ASSERT_NE(preview->leftOutFilesText(), nullptr);
  EXPECT_TRUE(preview->leftOutFilesText()->text().contains(QStringLiteral("red_frame.png")));
  const QImage page = preview->card(0)->picture().convertToFormat(QImage::Format_RGB32);
  int reddish = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++reddish;
    }
  EXPECT_EQ(reddish, 0) << "the held frame was drawn";
  preview->reject();
  EXPECT_TRUE(testutil::waitUntil([&] { return !home->printPanel()->state().isPrinting(); }, testutil::kRealWorkMs));
  held.release();
}

}  // namespace
