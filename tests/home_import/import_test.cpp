// The home screen's import: the file picker, drops of photos and frame
// pictures, the progress card and imports that overlap.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QMutex>
#include <QSemaphore>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/localization/tr.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/image_meta_worker.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_empty_state.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/home/presentation/upload_progress_overlay.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/print_clock.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_service.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/file_name_list.h"
#include "app/shared/message_bar.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/home_page/home_page_support.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/support/flat_pictures.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

namespace {

QString he(const char* text) { return QString::fromUtf8(text); }

// Doubles the width and height the JPEG at `path` claims in its frame header,
// leaving its data as it is.
bool claimDoubleSize(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = file.readAll();
  for (qsizetype i = 2; i + 9 < bytes.size();) {
    if (uchar(bytes[i]) != 0xFF) return false;
    const uchar marker = uchar(bytes[i + 1]);
    if (marker >= 0xC0 && marker <= 0xC2) {
      for (const qsizetype at : {i + 5, i + 7}) {
        const int side = 2 * ((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]));
        bytes[at] = char(side >> 8);
        bytes[at + 1] = char(side & 0xFF);
      }
      return file.seek(0) && file.write(bytes) == bytes.size();
    }
    i += 2 + ((uchar(bytes[i + 2]) << 8) | uchar(bytes[i + 3]));
  }
  return false;
}

// Time that moves 10 ms every time it is read.
class SteppingClock : public PrintClock {
 public:
  explicit SteppingClock(qint64 stepMs) : stepMs_(stepMs) {}
  qint64 nowMs() const override { return now_ += stepMs_; }
  std::unique_ptr<Timer> singleShot(qint64, std::function<void()>) override { return nullptr; }

 private:
  qint64 stepMs_;
  mutable qint64 now_ = 1'000'000;
};

// Holds back the metadata workers for the files whose name contains its word.
struct Gate {
  explicit Gate(QString word) : word(std::move(word)) {}
  QString word;
  QSemaphore open;
  std::atomic<int> passed = 0;
};

// The gates, read by the workers while the test adds to them.
class Gates {
 public:
  void add(std::shared_ptr<Gate> gate) {
    QMutexLocker lock(&mutex_);
    list_.push_back(std::move(gate));
  }
  std::vector<std::shared_ptr<Gate>> list() const {
    QMutexLocker lock(&mutex_);
    return list_;
  }

 private:
  mutable QMutex mutex_;
  std::vector<std::shared_ptr<Gate>> list_;
};

struct HomeImportTest : ::testing::Test {
  hometest::HomeEnv env;
  testutil::ScriptedFileDialogs* dialogs = nullptr;
  std::shared_ptr<Gates> gates = std::make_shared<Gates>();
  std::unique_ptr<hometest::HomeWindow> home;
  HomePageState* shownState = nullptr;
  QStringList messages;
  int dropsHandled = 0;

  // `fileLimit`: how long the import waits on one file.
  explicit HomeImportTest(std::chrono::milliseconds fileLimit = FileWorkPool::kDefaultLimit) {
    dialogs = &testutil::ScriptedFileDialogs::install();
    // The metadata workers (6 of them) read the files for real, past the gates.
    ServiceLocator::registerSingleton(std::make_unique<ImageMetaIsolatePool>(8, [gates = gates](const QVariantMap& request) {
      const QString name = QFileInfo(request.value(QStringLiteral("path")).toString()).fileName();
      for (const auto& gate : gates->list()) {
        if (!name.contains(gate->word)) continue;
        gate->open.acquire();
        gate->passed += 1;
      }
      return imageMetaWorkerFromPath(request);
    }, fileLimit));
  }

  ~HomeImportTest() override {
    for (const auto& gate : gates->list()) gate->open.release(1000);
    home.reset();
    ServiceLocator::resetForTesting();  // the workers end before the files go
  }

  void open(bool english = false) {
    home.reset();
    home = std::make_unique<hometest::HomeWindow>(english);
    shownState = &home->state();
    QObject::connect(controller(), &HomeImportController::messageShown, [this](const QString& m) { messages << m; });
    QObject::connect(controller(), &HomeImportController::dropHandled, [this] { dropsHandled += 1; });
  }

  std::shared_ptr<Gate> gate(const QString& word) {
    auto made = std::make_shared<Gate>(word);
    gates->add(made);
    return made;
  }

  // Kept: the page stays the home state while another page covers it.
  HomePageState& state() const { return *shownState; }
  HomeImportController* controller() const { return state().importController(); }
  ImageManager& images() const { return env.images(); }

  QString jpeg(const QString& name, QSize size = {64, 48}) {
    const QString path = env.file(name);
    EXPECT_TRUE(phototest::writeJpeg(path, {.width = size.width(), .height = size.height()}));
    return path;
  }
  // A transparent picture with an opaque centre of `content`.
  QString framePng(const QString& name, QSize size, QSize content) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(QPoint((size.width() - content.width()) / 2, (size.height() - content.height()) / 2), content),
               QColor(200, 160, 40));
    p.end();
    const QString path = env.file(name);
    EXPECT_TRUE(image.save(path, "png"));
    return path;
  }
  QString text(const QString& name) {
    const QString path = env.file(name);
    EXPECT_TRUE(phototest::writeText(path, "not a picture"));
    return path;
  }

  // Drops `paths` as file URLs on the photo area and waits until the drop is sorted.
  void drop(const QStringList& paths, bool waitForIt = true) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QWidget* area = state().photoArea();
    const int before = dropsHandled;
    // As a real drag: the drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QDropEvent event(QPointF(area->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &event);
    EXPECT_FALSE(state().isDragging());
    if (waitForIt) {
      ASSERT_TRUE(testutil::waitUntil([&] { return dropsHandled > before; }));
    }
  }

  bool waitForMessage(const QString& message) {
    return testutil::waitUntil([&] { return messages.contains(message); });
  }

  QStringList names() const {
    QStringList out;
    for (const ImageItem& p : images().images()) out << p.displayName();
    out.sort();
    return out;
  }
};

}  // namespace

TEST_F(HomeImportTest, ADropRegistersItsFramesAndReplacesThePhotos) {
  open();
  env.addPhoto(QStringLiteral("old"), QSize(40, 30));
  state().toggleShowOnlyPrintable();
  const int counter = state().importGeneration();

  drop({jpeg("a.jpg"), jpeg("b.jpg"), framePng("overlay.png", QSize(600, 900), QSize(560, 860)), jpeg("c.jpg")});
  // The photos are counted once they are read.
  ASSERT_TRUE(waitForMessage(he("הועלו 3 תמונות ו-1 מסגרות")));
  EXPECT_EQ(messages, (QStringList{he("מסגרות נרשמו: אורך כן • רוחב לא"), he("מעלה ברקע... אפשר להמשיך לעבוד"),
                                   he("הועלו 3 תמונות ו-1 מסגרות")}));
  EXPECT_EQ(env.frames().getFrameFileForType(FrameType::Portrait), env.file("overlay.png"));
  EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  for (const ImageItem& p : images().images()) EXPECT_EQ(p.duplicateCount, 0);  // start from zero by default
  ASSERT_EQ(images().batchHistory().size(), 1);  // the old batch
  EXPECT_EQ(images().batchHistory().first().images.first().displayName(), "old");
  EXPECT_EQ(state().importGeneration(), counter + 1);
  EXPECT_FALSE(state().showOnlyPrintable());
  EXPECT_FALSE(controller()->isUploading());
  EXPECT_FALSE(controller()->overlay()->isVisible());
}

TEST_F(HomeImportTest, WhatADropHoldsDecidesWhatItIs) {
  open();
  env.addPhoto(QStringLiteral("kept"), QSize(40, 30));
  // Other kinds of file alone: named, and the photos stay.
  drop({text("notes.txt"), text("paper.pdf"), text("README")});
  EXPECT_EQ(messages, (QStringList{he("קבצים שאינם תמונות נתמכות, לא הועלו: \u2068notes.txt\u2069, "
                                      "\u2068paper.pdf\u2069, \u2068README\u2069"),
                                   he("הועלו 0 תמונות ו-0 מסגרות")}));
  EXPECT_EQ(names(), QStringList{"kept"});
  EXPECT_TRUE(images().batchHistory().isEmpty());

  // A JPEG named as a frame is one; an opaque PNG without the word is a
  // photo; a photo that cannot be read leaves the others to import.
  messages.clear();
  const QString opaque = env.file("opaque.png");
  ASSERT_TRUE(phototest::writePng(opaque, 40, 30));
  drop({jpeg("Gold_FRAME.jpg", {120, 80}), opaque, env.file("gone.jpg")});
  ASSERT_TRUE(waitForMessage(he("הועלו 1 תמונות ו-1 מסגרות")));  // the photos read
  EXPECT_EQ(env.frames().getFrameFileForType(FrameType::Landscape), env.file("Gold_FRAME.jpg"));
  EXPECT_EQ(names(), QStringList{"opaque.png"});
  EXPECT_TRUE(messages.contains(he("חלק מהתמונות לא הועלו: Failed to add 1 images")));
  EXPECT_TRUE(messages.contains(he("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068gone.jpg\u2069")));
}

// Every file of a drop is imported or named: each kind the upload dialog
// offers is taken, and what is not taken or cannot be read is named.
TEST_F(HomeImportTest, EveryDroppedFileIsImportedOrNamed) {
  open();
  const QString notTaken = he("קבצים שאינם תמונות נתמכות, לא הועלו: {0}");
  const QString unreadable = he("קבצים שלא ניתן לקרוא, לא יודפסו: {0}");
  struct Case {
    const char* name;
    std::function<bool(const QString&)> make;
    const QString* namedIn;  // the message that names it; none: imported
    bool listed = false;     // named, and shown without copies as the picker shows it
  };
  const auto picture = [](const char* format) {
    return [format](const QString& path) {
      QImage image(48, 32, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      return image.save(path, format);
    };
  };
  const auto textFile = [](const QString& path) { return phototest::writeText(path, "not a picture"); };
  const Case cases[] = {
      {"anim.gif", [](const QString& path) { return phototest::writeGif(path, 40, 30); }, nullptr},
      {"LOUD.GIF", [](const QString& path) { return phototest::writeGif(path, 30, 40); }, nullptr},
      {"phone.heic", [](const QString& path) { return phototest::writeHeic(path, 64, 48); }, nullptr},
      {"web.webp", picture("webp"), nullptr},
      {"scan.tif", picture("tiff"), nullptr},
      {"old.bmp", picture("bmp"), nullptr},
      {"good.jpg", picture("jpeg"), nullptr},
      {"pipe.jpg", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
       &unreadable},
      {"fake.gif", textFile, &unreadable, true},
      {"notes.txt", textFile, &notTaken},
      {"vector.svg", textFile, &notTaken},
      {"album", [](const QString& path) { return QDir().mkpath(path); }, &notTaken},
      {"album.jpg", [](const QString& path) { return QDir().mkpath(path); }, &unreadable},
  };
  QStringList paths;
  int uploaded = 0;
  QStringList shown;
  QMap<const QString*, QStringList> named;
  for (const Case& c : cases) {
    const QString path = env.file(c.name);
    ASSERT_TRUE(c.make(path)) << c.name;
    paths << path;
    if (c.namedIn) named[c.namedIn] << path;
    uploaded += c.namedIn ? 0 : 1;
    if (!c.namedIn || c.listed) shown << c.name;
  }
  drop(paths);
  ASSERT_TRUE(waitForMessage(he("הועלו {0} תמונות ו-0 מסגרות").replace("{0}", QString::number(uploaded))))
      << messages.join('\n').toStdString();
  shown.sort();
  EXPECT_EQ(names(), shown);
  for (auto it = named.cbegin(); it != named.cend(); ++it) {
    const QString message = QString(*it.key()).replace("{0}", fileNameList(it.value()));
    EXPECT_TRUE(messages.contains(message)) << message.toStdString() << "\n" << messages.join('\n').toStdString();
  }

  // A reader left on the pipe gets its end.
  for (int writer; (writer = ::open(QFile::encodeName(env.file("pipe.jpg")).constData(), O_WRONLY | O_NONBLOCK)) >= 0;) {
    ::close(writer);
    testutil::pump(50);
  }
}

TEST_F(HomeImportTest, SquareFramesFillPortraitThenLandscapeAndAFailedOneIsSkipped) {
  open();
  const QString broken = text("broken_frame.png");
  drop({framePng("first.png", QSize(500, 500), QSize(400, 400)), broken,
        framePng("second.png", QSize(500, 500), QSize(400, 400))});
  EXPECT_EQ(env.frames().getFrameFileForType(FrameType::Portrait), env.file("first.png"));
  EXPECT_EQ(env.frames().getFrameFileForType(FrameType::Landscape), env.file("second.png"));
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0], he("שגיאה ברישום מסגרת: לא ניתן לקרוא את תמונת המסגרת: \u2068broken_frame.png\u2069"));
  EXPECT_EQ(messages[1], he("מסגרות נרשמו: אורך כן • רוחב כן"));
  EXPECT_EQ(messages[2], he("הועלו 0 תמונות ו-2 מסגרות"));  // the failed one is not counted

  // A polaroid frame shows in the summary, with those registered before.
  messages.clear();
  drop({framePng("polaroid.png", QSize(300, 360), QSize(280, 340))});
  EXPECT_EQ(messages.first(), he("מסגרות נרשמו: אורך כן • רוחב כן • פולארויד כן"));
}

TEST_F(HomeImportTest, ADropWhileTheEnlargementsPageIsOpenDoesNothing) {
  open();
  state().openStarred();
  ASSERT_TRUE(state().isStarredPageOpen());
  drop({jpeg("a.jpg"), framePng("f.png", QSize(60, 90), QSize(50, 80))}, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(dropsHandled, 0);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(images().images().isEmpty());
  EXPECT_FALSE(env.frames().hasFrameFileForType(FrameType::Portrait));
}

TEST_F(HomeImportTest, HeicAndFiftyMegapixelPhotosImport) {
  open();
  const QString heic = env.file("phone.heic");
  ASSERT_TRUE(phototest::writeHeic(heic, 64, 48));
  const QString big = env.file("big.jpg");
  ASSERT_TRUE(phototest::writeJpeg(big, {.width = 8700, .height = 5800, .quality = 50}));
  drop({heic, big});
  ASSERT_TRUE(waitForMessage(he("הועלו 2 תמונות ו-0 מסגרות")));
  QMap<QString, QSizeF> sizes;
  for (const ImageItem& p : images().images()) sizes.insert(p.displayName(), p.dimensions);
  EXPECT_EQ(sizes.value("phone.heic"), QSizeF(64, 48));
  EXPECT_EQ(sizes.value("big.jpg"), QSizeF(8700, 5800));
}

TEST_F(HomeImportTest, AHeicIsDecodedOnceForItsCheckItsSizeAndItsCell) {
  open();
  // Larger than every picture the import and the cell ask of it, as a phone's.
  const QString heic = env.file("phone.heic");
  ASSERT_TRUE(flat::writeHeic(heic, 3000, 2000));
  const qint64 before = PictureDecoder::decodeCount();
  drop({heic});
  ASSERT_TRUE(waitForMessage(he("הועלו 1 תמונות ו-0 מסגרות")));
  // The home cell shows the photo's own picture.
  ASSERT_TRUE(testutil::waitUntil([&] {
    const auto cells = state().findChildren<InteractiveFramedImage*>();
    return std::any_of(cells.begin(), cells.end(), [&](InteractiveFramedImage* cell) {
      return cell->photoContent() == InteractiveFramedImage::PhotoContent::Picture &&
             cell->shownPhotoKey().contains(heic);
    });
  }));
  EXPECT_EQ(PictureDecoder::decodeCount() - before, 1);
  EXPECT_EQ(images().images().first().dimensions, QSizeF(3000, 2000));
}

TEST_F(HomeImportTest, PickerCancelAndTheLastFolder) {
  open();
  env.addPhoto(QStringLiteral("kept"), QSize(40, 30));

  // Cancelling changes nothing, and stores no folder.
  state().controlBar()->uploadButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return dialogs->openRequests.size() == 1; }));
  EXPECT_EQ(dialogs->openRequests[0].title, he("בחר תמונות"));
  EXPECT_TRUE(dialogs->openRequests[0].multiple);
  EXPECT_EQ(names(), QStringList{"kept"});
  EXPECT_FALSE(PrintPreferencesService::loadLastImportDir().has_value());
  EXPECT_TRUE(messages.isEmpty());

  const QString folder = env.file("shoot");
  ASSERT_TRUE(QDir().mkpath(folder));
  dialogs->open = FileDialogAnswer::chosenPaths({jpeg("shoot/one.jpg"), jpeg("two.jpg")});
  state().controlBar()->uploadButton()->click();
  ASSERT_TRUE(waitForMessage(he("הועלו 2 תמונות")));
  EXPECT_EQ(PrintPreferencesService::loadLastImportDir(), folder);  // the first file's
  EXPECT_EQ(names(), (QStringList{"one.jpg", "two.jpg"}));

  // The next picker starts there, also from the empty screen.
  images().clearAllImages();
  state().rebuild();
  dialogs->open = FileDialogAnswer::cancelled();
  state().emptyState()->uploadButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return dialogs->openRequests.size() == 3; }));
  EXPECT_EQ(dialogs->openRequests[2].startFolder, folder);
}

TEST_F(HomeImportTest, FilesThatCannotBeReadAreNamedAndGetNoCopies) {
  PrintPreferencesService::saveHomeStartFromZero(false);
  open();
  const QString good = jpeg("good.jpg");
  const QString whole = jpeg("whole.jpg", {640, 480});
  const QString cut = env.file("cut.jpg");
  {
    QFile in(whole);
    QFile out(cut);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    const QByteArray bytes = in.readAll();
    out.write(bytes.left(bytes.size() * 6 / 10));
  }
  // A whole JPEG whose header claims twice its width and height.
  const QString claims = jpeg("claims.jpg", {640, 480});
  ASSERT_TRUE(claimDoubleSize(claims));
  dialogs->open = FileDialogAnswer::chosenPaths({good, text("notes.jpg"), cut, claims, env.file("gone.jpg")});
  controller()->uploadImages();
  // Every kind of photo a drop takes can be chosen in the picker, HEIC too.
  ASSERT_TRUE(testutil::waitUntil([&] { return dialogs->openRequests.size() == 1; }));
  EXPECT_TRUE(dialogs->openRequests[0].nameFilters.join(' ').contains(QStringLiteral("*.heic")));

  ASSERT_TRUE(waitForMessage(he("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068notes.jpg\u2069, \u2068gone.jpg\u2069")));
  ASSERT_TRUE(waitForMessage(he("קבצים פגומים, חלק מהתמונה חסר: \u2068cut.jpg\u2069, \u2068claims.jpg\u2069")));
  QMap<QString, int> copies;
  for (const ImageItem& p : images().images()) copies.insert(p.displayName(), p.duplicateCount);
  // The named files are still listed, but none prints blank or grey.
  EXPECT_EQ(copies, (QMap<QString, int>{{"good.jpg", 1}, {"notes.jpg", 0}, {"cut.jpg", 0}, {"claims.jpg", 0}}));

  // Nor do they take copies later, on any route that gives them.
  for (const ImageItem& p : images().images()) images().updateImageDuplicateCount(p.id, 3);
  EXPECT_EQ(images().totalCopiesCount(), 3);
  images().setDuplicateCountForAllImages(2);
  EXPECT_EQ(images().totalCopiesCount(), 2);
  for (const ImageItem& p : images().images()) {
    images().updateImage(p.copyWith({.duplicateCount = 5}));
    EXPECT_EQ(images().restoreImageCopy(p, 1).duplicateCount, p.path == good ? 1 : 0) << p.displayName().toStdString();
  }
  EXPECT_EQ(images().totalCopiesCount(), 5 + 1);
}

// The import waits on one file for 2 s.
struct HomeImportOfStuckFiles : HomeImportTest {
  HomeImportOfStuckFiles() : HomeImportTest(std::chrono::seconds(2)) {}
};

// A photo that is a pipe nobody writes to ends the import within its limit:
// the others are added, the pipe is named and is not.
TEST_F(HomeImportOfStuckFiles, APipeNobodyWritesToIsNamedAndTheImportEnds) {
  PrintPreferencesService::saveHomeStartFromZero(false);
  open();
  const QString pipe = env.file("pipe.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  dialogs->open = FileDialogAnswer::chosenPaths({jpeg("a.jpg"), pipe, jpeg("b.jpg"), jpeg("c.jpg")});
  controller()->uploadImages();
  EXPECT_TRUE(waitForMessage(he("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068pipe.jpg\u2069")));
  EXPECT_TRUE(messages.contains(he("חלק מהתמונות לא הועלו: Failed to add 1 images")));
  EXPECT_FALSE(controller()->isUploading());
  EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));

  // The stuck readers get an end, so that their workers end too.
  for (int writer; (writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK)) >= 0;) {
    ::close(writer);
    testutil::pump(50);
  }
}

// Pipes dropped as photos, one named .jpg and one .png, are never opened:
// they are named at once, and the drop counts only the photos it added. The
// next drop goes on.
TEST_F(HomeImportTest, DroppedPipesAreNamedAtOnceAndNotCountedAsUploaded) {
  open();
  const QString pipeJpg = env.file("photo.jpg");
  const QString pipePng = env.file("pipe.png");
  for (const QString& pipe : {pipeJpg, pipePng}) ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  drop({jpeg("a.jpg"), pipeJpg, jpeg("b.jpg"), pipePng});
  ASSERT_TRUE(waitForMessage(he("הועלו 2 תמונות ו-0 מסגרות")));
  EXPECT_TRUE(messages.contains(he("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068photo.jpg\u2069, \u2068pipe.png\u2069")))
      << messages.join('\n').toStdString();
  for (const QString& m : messages) EXPECT_FALSE(m.startsWith(he("הועלו 4"))) << m.toStdString();
  EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg"}));

  messages.clear();
  drop({framePng("next.png", QSize(60, 90), QSize(50, 80)), jpeg("c.jpg")});
  ASSERT_TRUE(waitForMessage(he("הועלו 1 תמונות ו-1 מסגרות")));
  EXPECT_EQ(names(), QStringList{"c.jpg"});

  // A reader left on a pipe gets its end.
  for (const QString& pipe : {pipeJpg, pipePng})
    for (int writer; (writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK)) >= 0;) {
      ::close(writer);
      testutil::pump(50);
    }
}

// A dropped picture on a share that stopped answering is named once its test
// had no answer within the limit; the window's thread never asks it, the rest
// of the drop imports, and a later drop, also holding it, goes on.
TEST_F(HomeImportOfStuckFiles, ADroppedPictureThatDoesNotAnswerIsNamedAndHoldsNoOtherDrop) {
  open();
  ASSERT_TRUE(QDir().mkpath(env.file("share")));
  const QString shared = framePng("share/overlay.png", QSize(60, 90), QSize(50, 80));
  const std::string share = QFile::encodeName(env.file("share")).toStdString();
  testutil::TimedFileHold held(share);
  testutil::WindowThreadStats stats(share);
  const auto dropAndWait = [&](const QStringList& paths) {
    const int before = dropsHandled;
    drop(paths, false);
    return testutil::waitUntil([&] { return dropsHandled > before; }, testutil::kRealWorkMs);
  };

  ASSERT_TRUE(dropAndWait({shared, jpeg("a.jpg")}));
  ASSERT_TRUE(waitForMessage(he("הועלו 1 תמונות ו-0 מסגרות")));
  EXPECT_EQ(messages.first(), he("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068overlay.png\u2069"));
  EXPECT_EQ(names(), QStringList{"a.jpg"});
  EXPECT_FALSE(env.frames().hasFrameFileForType(FrameType::Portrait));

  messages.clear();
  ASSERT_TRUE(dropAndWait({framePng("second.png", QSize(60, 90), QSize(50, 80)), shared, jpeg("b.jpg")}));
  ASSERT_TRUE(waitForMessage(he("הועלו 1 תמונות ו-1 מסגרות")));
  EXPECT_EQ(messages.first(), he("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068overlay.png\u2069"));
  EXPECT_EQ(env.frames().getFrameFileForType(FrameType::Portrait), env.file("second.png"));
  EXPECT_EQ(names(), QStringList{"b.jpg"});

  stats.stop();
  EXPECT_EQ(stats.count(), 0);
  EXPECT_FALSE(held.expired());
}

// A small PNG may claim 30000 x 30000 pixels, which its compressed data does
// not tell from its length: the import names it as too large, without
// decoding it, and it gets no copies.
TEST_F(HomeImportTest, APictureClaimingGigapixelsIsNamedTooLargeWithoutBeingDecoded) {
  PrintPreferencesService::saveHomeStartFromZero(false);
  open();
  const QString good = jpeg("good.jpg");
  const QString huge = env.file("huge.png");
  ASSERT_TRUE(hostile::writeSizeClaim(huge, "png", 30000, 30000));
  // The peak resident memory starts again from here.
  ASSERT_TRUE(testutil::restartPeakMemory());
  const long before = testutil::statusKiB("VmRSS");
  ASSERT_GT(before, 0);
  dialogs->open = FileDialogAnswer::chosenPaths({good, huge});
  controller()->uploadImages();
  ASSERT_TRUE(waitForMessage(he("תמונות גדולות מדי, לא יודפסו: \u2068huge.png\u2069")));
  EXPECT_TRUE(messages.contains(he("הועלו 1 תמונות")));  // the good one only
  EXPECT_LT(testutil::statusKiB("VmHWM") - before, 300 * 1024);
  QMap<QString, int> copies;
  for (const ImageItem& p : images().images()) copies.insert(p.displayName(), p.duplicateCount);
  EXPECT_EQ(copies, (QMap<QString, int>{{"good.jpg", 1}, {"huge.png", 0}}));
}

// Pictures whose files end before their pixels (a 1054-byte BMP claiming
// 16000 x 16000, a 6 KB JPEG whose header claims 16000 x 16000 among them)
// are named as damaged, as a JPEG cut short is. Nothing of them can be shown
// or printed, so they are not counted as uploaded and get no copies, and the
// import allocates nothing for the pictures they claim. A JPEG cut short
// that holds most of its picture is damaged too: named, with no copies.
TEST_F(HomeImportTest, PicturesWhoseFilesEndBeforeTheirPixelsAreNamedDamagedWithoutBeingDecoded) {
  PrintPreferencesService::saveHomeStartFromZero(false);
  open();
  QStringList damaged;
  for (const hostile::ShortOfPixels& picture : hostile::kShortOfPixels) {
    const QString kind = QString::fromLatin1(picture.kind);
    damaged << env.file(kind + QLatin1Char('.') + kind.section(QLatin1Char('-'), 0, 0));
    ASSERT_TRUE(hostile::writeShortOfPixels(damaged.last(), picture));
  }
  const QString good = jpeg("good.jpg");
  const QString cut = jpeg("cut.jpg", {640, 480});
  {
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() * 6 / 10));
  }
  ASSERT_TRUE(testutil::restartPeakMemory());
  const long before = testutil::statusKiB("VmRSS");
  ASSERT_GT(before, 0);
  dialogs->open = FileDialogAnswer::chosenPaths(QStringList{good, cut} + damaged);
  controller()->uploadImages();
  ASSERT_TRUE(waitForMessage(loc::tr("קבצים פגומים, חלק מהתמונה חסר: {0}", {fileNameList(QStringList{cut} + damaged)})));
  EXPECT_TRUE(messages.contains(he("הועלו 1 תמונות")));
  EXPECT_LT(testutil::statusKiB("VmHWM") - before, 100 * 1024);
  for (const ImageItem& p : images().images())
    EXPECT_EQ(p.duplicateCount, p.path == good ? 1 : 0) << p.displayName().toStdString();
}

// Every name typed into Qt's own dialog with the import's filter is chosen:
// kinds the list shows, and a pipe named as a photo, which the import names.
TEST_F(HomeImportTest, NamesTypedIntoTheRealPickerAreAllChosen) {
  open();
  dialogs->open = FileDialogAnswer::cancelled();
  controller()->uploadImages();
  ASSERT_TRUE(testutil::waitUntil([&] { return dialogs->openRequests.size() == 1; }));
  const OpenFilesRequest asked = dialogs->openRequests[0];
  const auto heic = [](const QString& path) { return phototest::writeHeic(path, 64, 48); };
  const auto jpg = [](const QString& path) { return phototest::writeJpeg(path, {.width = 64, .height = 48}); };
  const auto pipe = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
  struct Case {
    const char* folder;
    std::vector<std::pair<const char*, std::function<bool(const QString&)>>> files;
  };
  const Case cases[] = {
      {"shoot", {{"a.jpg", jpg}, {"b.heic", heic}, {"c.heic", heic}}},
      {"piped", {{"a.jpg", jpg}, {"b.jpg", jpg}, {"photo.jpg", pipe}}},
  };
  QtFileDialogs qtDialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    OpenFilesRequest request = asked;
    request.startFolder = env.file(c.folder);
    ASSERT_TRUE(QDir().mkpath(request.startFolder));
    QStringList typed;
    QStringList quoted;
    for (const auto& [name, make] : c.files) {
      typed << QDir(request.startFolder).filePath(name);
      quoted << QStringLiteral("\"%1\"").arg(name);
      ASSERT_TRUE(make(typed.last())) << name;
    }

    // Qt's own dialog with the import's filter: the operator types the names.
    std::optional<FileDialogAnswer> answer;
    auto pick = [&]() -> QCoro::Task<void> { answer = co_await qtDialogs.openFiles(QPointer<QWidget>(&state()), request); };
    auto picking = pick();
    QFileDialog* dialog = nullptr;
    // A window of its own, kept for the program's life, not a child of the window.
    ASSERT_TRUE(testutil::waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QFileDialog*>(w); shown && shown->isVisible()) dialog = shown;
      return dialog != nullptr;
    }, testutil::kRealWorkMs));
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testutil::waitUntil([&] { return list->model()->rowCount(list->rootIndex()) >= int(c.files.size()); }));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, quoted.join(' '));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
    QStringList chosen = answer->paths;
    chosen.sort();
    typed.sort();
    EXPECT_EQ(chosen, typed);
    // Listing the pipe opened it nowhere: no reader waits on it.
    for (const QString& path : typed) {
      if (!QFileInfo(path).isFile()) {
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        EXPECT_LT(writer, 0) << "a reader waits on " << path.toStdString();
        if (writer >= 0) ::close(writer);
      }
    }
  }
}

TEST_F(HomeImportTest, StartCopiesFollowTheStoredSetting) {
  struct Case {
    std::optional<bool> startFromZero;
    int copies;
  };
  for (const Case c : {Case{std::nullopt, 0}, Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.copies);
    if (c.startFromZero) PrintPreferencesService::saveHomeStartFromZero(*c.startFromZero);
    open();
    messages.clear();
    dialogs->open = FileDialogAnswer::chosenPaths({jpeg("one.jpg")});
    controller()->uploadImages();
    ASSERT_TRUE(waitForMessage(he("הועלו 1 תמונות")));
    ASSERT_EQ(images().images().size(), 1);
    EXPECT_EQ(images().images().first().duplicateCount, c.copies);
    home.reset();
  }
}

TEST_F(HomeImportTest, ProgressReportsAreThinnedButTheLastAlwaysArrives) {
  open();
  controller()->setClock(std::make_shared<SteppingClock>(10));
  QStringList paths;
  for (int i = 0; i < 20; ++i) paths << jpeg(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
  QList<int> shown;
  QObject::connect(&state(), &HomePageState::rebuilt, [&] {
    const int done = controller()->uploadDone();
    if (controller()->isUploading() && (shown.isEmpty() || shown.last() != done)) shown << done;
  });
  dialogs->open = FileDialogAnswer::chosenPaths(paths);
  controller()->uploadImages();
  ASSERT_TRUE(waitForMessage(he("הועלו 20 תמונות")));
  // Reports 10 ms apart: the first, then one each 80 ms, and the final one.
  EXPECT_EQ(shown, (QList<int>{0, 1, 9, 17, 20}));
  EXPECT_EQ(controller()->uploadTotal(), 20);
  ASSERT_TRUE(controller()->uploadCurrentName().has_value());
  EXPECT_TRUE(paths.contains(env.file(*controller()->uploadCurrentName())));
}

TEST_F(HomeImportTest, AnImportOverlappedByAnotherLeavesTheSecondBatchAlone) {
  const auto first = gate(QStringLiteral("old"));
  const auto second = gate(QStringLiteral("new"));
  open();
  controller()->setClock(std::make_shared<SteppingClock>(100));  // every report shows
  drop({jpeg("old1.jpg"), jpeg("old2.jpg"), jpeg("old3.jpg")});
  drop({jpeg("new1.jpg"), jpeg("new2.jpg")});
  EXPECT_EQ(controller()->uploadTotal(), 2);

  // The first import's photos are read now: they go nowhere and say nothing.
  first->open.release(3);
  ASSERT_TRUE(testutil::waitUntil([&] { return first->passed == 2; }));  // its third was never asked for
  QCoreApplication::processEvents();
  EXPECT_TRUE(images().images().isEmpty());
  EXPECT_TRUE(controller()->isUploading());
  EXPECT_EQ(controller()->uploadDone(), 0);
  EXPECT_EQ(controller()->uploadTotal(), 2);

  second->open.release(2);
  ASSERT_TRUE(waitForMessage(he("הועלו 2 תמונות ו-0 מסגרות")));
  EXPECT_EQ(names(), (QStringList{"new1.jpg", "new2.jpg"}));
  EXPECT_EQ(messages.count(he("הועלו 2 תמונות ו-0 מסגרות")), 1);
  // The first drop, replaced, says nothing of its photos.
  for (const QString& m : messages) EXPECT_FALSE(m.startsWith(he("הועלו 3"))) << m.toStdString();
  for (const QString& m : messages) EXPECT_FALSE(m.startsWith(he("חלק מהתמונות"))) << m.toStdString();
  EXPECT_FALSE(controller()->isUploading());
}

TEST_F(HomeImportTest, ProgressCardDuringAnImportAndCropLockAtItsEnd) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english);
    const auto slow = gate(english ? QStringLiteral("slowEn") : QStringLiteral("slowHe"));
    open(english);
    controller()->setClock(std::make_shared<SteppingClock>(100));
    for (int i = 0; i < 4; ++i) env.addPhoto(QStringLiteral("earlier%1").arg(i), QSize(60, 40));
    state().rebuild();
    QStringList paths{jpeg("fast1.jpg"), jpeg("fast2.jpg"), jpeg("fast3.jpg")};
    for (int i = 0; i < 7; ++i) paths << jpeg(slow->word + QString::number(i) + QStringLiteral(".jpg"));
    dialogs->open = FileDialogAnswer::chosenPaths(paths);
    controller()->uploadImages();
    ASSERT_TRUE(testutil::waitUntil([&] { return controller()->uploadDone() == 3; }));
    UploadProgressOverlay* card = controller()->overlay();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->processed(), 3);
    EXPECT_EQ(card->total(), 10);
    // It covers its card and no more: each of its repaints repaints what lies under it.
    EXPECT_TRUE(card->geometry().contains(card->cardRect()));
    EXPECT_LE(card->width(), UploadProgressOverlay::kMaxCardWidth + 10);
    EXPECT_LE(card->cardRect().width(), UploadProgressOverlay::kMaxCardWidth);
    EXPECT_EQ(card->cardRect().bottom(), card->parentWidget()->height() - 1 - UploadProgressOverlay::kEdgeMargin);
    EXPECT_EQ(card->cardRect().center().x(), card->parentWidget()->rect().center().x());
    // Clicks go through the card to what lies under it.
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The card sits where the message bars do: look at it without them.
    if (MessageBar* bar = MessageBar::current(&state())) bar->hide();
    testutil::saveScreenshot(home->app.root,
                             english ? QStringLiteral("home_import_progress_en") : QStringLiteral("home_import_progress_he"));

    // Locking set while the photos are read counts for all of them.
    images().saveCropLockDefault(false);
    for (const ImageItem& p : images().images()) EXPECT_FALSE(p.cropLocked);
    images().saveCropLockDefault(true);
    slow->open.release(7);
    ASSERT_TRUE(waitForMessage(english ? QStringLiteral("Uploaded 10 images") : he("הועלו 10 תמונות")));
    ASSERT_EQ(images().images().size(), 10);
    for (const ImageItem& p : images().images()) EXPECT_TRUE(p.cropLocked) << p.displayName().toStdString();
    EXPECT_FALSE(card->isVisible());
    images().saveCropLockDefault(false);
    home.reset();
    messages.clear();
  }
}

TEST_F(HomeImportTest, DropHighlightScreenshots) {
  for (const bool english : {false, true}) {
    open(english);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(env.file("a.jpg"))});
    QWidget* area = state().photoArea();
    QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    EXPECT_TRUE(state().isDragging());
    testutil::saveScreenshot(home->app.root,
                             english ? QStringLiteral("home_import_drag_en") : QStringLiteral("home_import_drag_he"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(area, &leave);
    EXPECT_FALSE(state().isDragging());
    home.reset();
  }
}
