/*
 * Runs ExportAction on a loaded print panel, from start() through the folder picker to the
 * message, the progress dialog and the question whether to open the folder. Several tests let the
 * real ExportService write pictures into a temporary folder and then compare the files with the
 * message; others put a lambda in place of the export step to see its arguments or to hold it. The
 * export runs as a coroutine, so a test sets the photos and the picker's answer first, calls
 * start(), and then runs the event loop until a message, a question or a state flag shows how far
 * it got.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>

#include "app/core/localization/text_direction.h"
#include "app/features/printing/presentation/export_action.h"
#include "app/features/printing/services/export_service.h"
#include "app/shared/app_dialog.h"
#include "app/shared/file_name_list.h"
#include "tests/core/core_test_util.h"
#include "tests/print_action/action_rig.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/test_util.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

namespace {

using actiontest::ActionRig;
using actiontest::Message;
using Kind = PrintSidebarState::MessageKind;

// An ActionRig whose exports really reach the disk, while opening a folder is only noted in
// `opened`. The exporter is declared last and so destroyed first, before the folder and the panel
// it refers to.
struct ExportRig : ActionRig {
  QTemporaryDir dir;
  QStringList opened;
  std::unique_ptr<ExportAction> exporter;

  explicit ExportRig(QList<ImageItem> images, std::chrono::milliseconds fileLimit = FileWorkPool::kDefaultLimit)
      : ActionRig(std::move(images)) {
    // Registered before the ExportAction is built and used. The limit is passed on so that a test
    // can shorten the wait for a file that does not answer.
    ServiceLocator::registerSingleton(std::make_unique<ExportService>(fileLimit));
    ExportAction::Steps steps;
    steps.openFolder = [this](const QString& folder) {
      opened.append(folder);
      return Result<void>::success();
    };
    exporter = std::make_unique<ExportAction>(state(), rig.panel, progress(), steps);
  }
  // Nothing here creates this folder, so an export that succeeds has made it itself.
  QString folder() const { return dir.filePath("out"); }
  void chooseFolder() { rig.dialogs->folderAnswer = FileDialogAnswer::chosenPaths({folder()}); }
};

TEST(ExportAction, WritesEveryCopyThenOffersTheFolder) {
  flowtest::FlowEnv* flow = nullptr;
  // The rig comes first because the photo files are made by its own environment, so the images can
  // only be set afterwards.
  ExportRig r({});
  flow = &r.rig.env.flow;
  r.state().setImages({flowtest::photoItem("A", flow->photo("a.jpg", Qt::red), 3),
                       flowtest::photoItem("B", flow->photo("b.jpg", Qt::blue), 2),
                       flowtest::photoItem("C", flow->photo("c.jpg", Qt::green), 0)});
  r.state().setPrintQuality(300, 80);  // the print's quality does not touch the export
  r.chooseFolder();
  r.exporter->start();
  ASSERT_TRUE(testutil::waitUntil([&] { return r.exporter->question() != nullptr; }));
  EXPECT_FALSE(r.progress().isOpen());
  EXPECT_FALSE(r.state().isExporting());
  const QStringList files = QDir(r.folder()).entryList(QDir::Files);
  // One file per copy: 3 + 2 + 0 = 5. A photo with no copies gives no file and is not reported as
  // left out either.
  ASSERT_EQ(files.size(), 5);
  EXPECT_TRUE(files[0].contains("600dpi")) << files[0].toStdString();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].kind, Kind::Success);
  // The path is isolated, so the Hebrew line cannot reorder its folders.
  EXPECT_EQ(r.messages[0].text,
            loc::tr("נשמרו {0} קבצים ל: {1}", "5", QChar(0x2066) + r.folder() + QChar(0x2069)));

  // After "no", the loop runs a little longer so that a folder opened by mistake would be noticed.
  paneltest::buttonWithText(r.exporter->question(), loc::tr("לא"))->click();
  testutil::pump(30);
  EXPECT_TRUE(r.opened.isEmpty());
}

// An export writes every magnet it can. One message says how many were
// written and where, and names what was left out, all in the interface's
// language: only the folder and the file names are not Hebrew.
TEST(ExportAction, WritesWhatItCanAndNamesWhatItLeftOutInOneMessage) {
  struct Case {
    const char* name;
    QStringList files;  // one photo each, one copy; "zero.jpg" is empty, "huge.png" too large to decode
    QString blocked;    // a picture name a folder takes
    int written;
    QString named;       // the file the message names
    QString secondLine;  // the message's line about it
  };
  // The last number is the photo's place in the list counted from 0, so the second photo, b, gets
  // 001.
  const QString unwritable = "b_1772x2362_600dpi_001.jpg";
  const std::vector<Case> cases = {
      {"an empty photo", {"a.jpg", "b.jpg", "zero.jpg", "c.jpg"}, "", 3, "zero.jpg",
       loc::tr("קבצים שלא ניתן לקרוא, לא יוצאו: {0}", loc::isolated("zero.jpg"))},
      {"a photo too large to decode", {"a.jpg", "huge.png", "c.jpg"}, "", 2, "huge.png",
       loc::tr("תמונות גדולות מדי, לא יוצאו: {0}", loc::isolated("huge.png"))},
      // Damaged, though at print size its decode would not fit either.
      {"a picture whose file ends before its pixels", {"a.jpg", "short.bmp", "c.jpg"}, "", 2, "short.bmp",
       loc::tr("קבצים שלא ניתן לקרוא, לא יוצאו: {0}", loc::isolated("short.bmp"))},
      {"an unwritable picture", {"a.jpg", "b.jpg", "c.jpg"}, unwritable, 2, unwritable,
       loc::tr("לא ניתן לכתוב את {0}: {1}", loc::isolated(unwritable), loc::tr("קיימת תיקייה בשם זה"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRig r({});
    QList<ImageItem> photos;
    for (const QString& file : c.files) {
      // These three are written by hand below in the rig's folder; the other names become ordinary
      // red photos.
      const bool made = file == "zero.jpg" || file == "huge.png" || file == "short.bmp";
      const QString path = made ? r.dir.filePath(file) : r.rig.env.flow.photo(file, Qt::red);
      QFile empty(path);
      // Opening for writing is enough to create the file with no bytes. For the other names this
      // QFile is never opened.
      if (file == "zero.jpg") {
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
      }
      if (file == "huge.png") {
        // Grey: decoded whole before it is reduced, 2 GB for 16000 x 16000.
        ASSERT_TRUE(hostile::writeInflatingPng(path, 16000, 16000));
      }
      if (file == "short.bmp") {
        ASSERT_TRUE(hostile::writeShortOfPixels(path, hostile::kShortOfPixels[0]));  // 16000 x 16000, 24 bits
      }
      photos.append(flowtest::photoItem(file, path, 1));
    }
    r.state().setImages(photos);
    // A folder under the picture's own name makes that one write fail. It has to be there before
    // the export starts, and the count of files below does not include it.
    if (!c.blocked.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(r.folder() + "/" + c.blocked));
    }
    r.chooseFolder();
    r.exporter->start();
    // Waits for the message and for the end of the export, so that the files are counted when no
    // more are to come.
    ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && !r.state().isExporting(); }));
    EXPECT_EQ(QDir(r.folder()).entryList(QDir::Files).size(), c.written);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, Kind::Missing);
    const QString text = r.messages[0].text;
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    EXPECT_EQ(lines[0], loc::tr("נשמרו {0} קבצים ל: {1}", QString::number(c.written), loc::isolatedPath(r.folder())));
    EXPECT_EQ(lines[1], c.secondLine);
    // The folder and the named file are the only parts allowed to hold Latin letters. With them
    // cut out, a letter that is left belongs to text that was not translated.
    QString rest = text;
    rest.remove(r.folder()).remove(c.named);
    EXPECT_FALSE(rest.contains(QRegularExpression("[A-Za-z]"))) << "English in: " << text.toStdString();
    // What was written can be opened.
    EXPECT_TRUE(testutil::waitUntil([&] { return r.exporter->question() != nullptr; }));
  }
}

// A share that stops answering holds no export: a photo there is named with
// those that cannot be read, a folder there is named, and Cancel (its button
// or Escape) ends the export at once, saying what was written. A frame the
// print leaves out is left out of the pictures too, and named. The window's
// thread asks the share nothing meanwhile.
TEST(ExportAction, ASilentShareOrAFrameThePrintLeavesOutIsNamedAndCancelEndsAtOnce) {
  // What stays silent: photo b alone, the whole output folder, or just the files the export first
  // writes inside a folder that otherwise answers.
  enum class Held { Nothing, PhotoB, Folder, Writes };
  enum class End { Itself, CancelButton, Escape };
  enum class Frame { None, TooLarge, NotAPicture };
  struct Case {
    const char* name;
    Held held;
    End end;
    Frame frame;
    QStringList written;  // the photos whose pictures are written
    Kind kind;
    // The message's lines after the count, with the folder as "<out>" and
    // the pictures' folder left off.
    QStringList lines;
  };
  // The numbers follow the place in the list, not the count of files written: when b is left out,
  // c is still 002.
  const QString a = "a_1772x2362_600dpi_000.jpg", b = "b_1772x2362_600dpi_001.jpg", c = "c_1772x2362_600dpi_002.jpg";
  const QString cancelled = loc::tr("הייצוא בוטל");
  const std::vector<Case> cases = {
      {"a photo on the share", Held::PhotoB, End::Itself, Frame::None, {a, c}, Kind::Missing,
       {loc::tr("קבצים שלא ניתן לקרוא, לא יוצאו: {0}", fileNameList({"b.jpg"}))}},
      {"the folder on the share", Held::Folder, End::Itself, Frame::None, {}, Kind::Error, {}},
      {"the folder stops answering once made", Held::Writes, End::Itself, Frame::None, {}, Kind::Error,
       {loc::tr("לא ניתן לכתוב את {0}: {1}", fileNameList({a, b, c}), loc::tr("התיקייה אינה עונה"))}},
      {"Cancel while a photo does not answer", Held::PhotoB, End::CancelButton, Frame::None, {a}, Kind::Missing, {}},
      {"Escape while a photo does not answer", Held::PhotoB, End::Escape, Frame::None, {a}, Kind::Missing, {}},
      {"a frame replaced by a picture too large to draw", Held::Nothing, End::Itself, Frame::TooLarge, {a, b, c},
       Kind::Missing, {loc::tr("מסגרות גדולות מדי, לא יוצאו: {0}", fileNameList({"frame.png"}))}},
      {"a frame replaced by a file that is no picture", Held::Nothing, End::Itself, Frame::NotAPicture, {a, b, c},
       Kind::Missing, {loc::tr("מסגרות שלא ניתן לקרוא, לא יוצאו: {0}", fileNameList({"frame.png"}))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A short limit where the export is to end by itself, yet long enough for
    // a picture's write and sync on a busy machine; Cancel must not wait for one.
    const auto limit = c.end == End::Itself ? std::chrono::milliseconds(2000) : FileWorkPool::kDefaultLimit;
    ExportRig r({}, limit);
    const QString share = r.dir.filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    QList<ImageItem> photos;
    for (const QString name : {"a", "b", "c"}) {
      // Only the held photo lies on the share. In the frame cases the share stays empty and the
      // hold has nothing to stop.
      const QString at = c.held == Held::PhotoB && name == "b" ? share + "/b.jpg" : r.dir.filePath(name + ".jpg");
      QImage picture(120, 90, QImage::Format_RGB32);
      picture.fill(Qt::red);
      ASSERT_TRUE(picture.save(at));
      ImageItem photo = flowtest::photoItem(name, at, 1);
      if (c.frame != Frame::None) photo.frameType = FrameType::Landscape;
      photos << photo;
    }
    if (c.frame != Frame::None) {
      // Chosen while it was a good frame, then replaced on the disk.
      const QString frame = r.dir.filePath("frame.png");
      QImage band(120, 90, QImage::Format_ARGB32);
      // Strong blue over red photos: a frame drawn after all would turn the centre to about red 55
      // and blue 200, which fails both colour checks at the end.
      band.fill(QColor(0, 0, 255, 200));
      ASSERT_TRUE(band.save(frame));
      ASSERT_TRUE(coretest::await(r.rig.env.flow.frames->setFrameFileForType(FrameType::Landscape, frame)).isSuccess());
      if (c.frame == Frame::TooLarge) {
        ASSERT_TRUE(hostile::writeInflatingPng(frame, 16000, 16000));
      } else {
        // The file is closed when this block ends, so the text is on the disk before the export
        // reads the frame.
        QFile text(frame);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write("not a picture");
      }
    }
    r.state().setImages(photos);
    const QString out = c.held == Held::Folder ? share + "/out" : r.folder();
    if (c.held == Held::Folder) {
      // Made while the share still answers, so that the export meets a folder that exists but is
      // silent, not one that is missing.
      ASSERT_TRUE(QDir().mkpath(out));
    }
    r.rig.dialogs->folderAnswer = FileDialogAnswer::chosenPaths({out});
    // Picks the paths to hold. For Writes these are only the names with the export's hidden
    // prefix, so the folder itself can still be made; otherwise it is everything below the share.
    const std::string fragment = c.held == Held::Writes ? QFile::encodeName(out + "/.stickora-").toStdString()
                                                        : QFile::encodeName(share + "/").toStdString();
    // Both start only after the set-up, which itself writes to the share from this thread and
    // would otherwise be held and counted.
    testutil::TimedFileHold held(fragment);
    testutil::WindowThreadStats stats(fragment);

    r.exporter->start();
    if (c.end != End::Itself) {
      // Cancels only once the export is really stuck on b. Earlier, a might not be written yet and
      // the expected count of 1 would not hold.
      ASSERT_TRUE(testutil::waitUntil([&] { return held.waiting() > 0; }, testutil::kRealWorkMs));
      ASSERT_TRUE(r.progress().isOpen());
      if (c.end == End::CancelButton) {
        r.pressCancel();
      } else {
        QTest::keyClick(r.progress().dialog(), Qt::Key_Escape);
      }
      // At once: the share still holds the photo.
      EXPECT_GT(held.waiting(), 0);
      EXPECT_FALSE(r.progress().isOpen());
      EXPECT_FALSE(r.state().isExporting());
    } else {
      ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && !r.state().isExporting(); },
                                      testutil::kRealWorkMs));
    }
    // Stopped before the test looks into the folders itself, since it runs on the same thread that
    // is being counted.
    stats.stop();
    EXPECT_EQ(stats.count(), 0) << "the window's thread asked the share";
    // If the hold had run out by itself, the share would have answered, and the case would say
    // nothing about a silent one.
    EXPECT_FALSE(held.expired());
    held.release();

    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, c.kind);
    QStringList lines = r.messages[0].text.split('\n');
    // After a Cancel the message opens with the line saying so, and the count follows. Taking that
    // line off lets both kinds of ending share the checks below.
    if (c.end != End::Itself) {
      ASSERT_FALSE(lines.isEmpty());
      EXPECT_EQ(lines.takeFirst(), cancelled);
    }
    ASSERT_FALSE(lines.isEmpty()) << r.messages[0].text.toStdString();
    const QString first = lines.takeFirst();
    // No picture could be tried here, so the message is an error naming the folder, without a
    // count, and the remaining checks do not apply.
    if (c.held == Held::Folder) {
      EXPECT_TRUE(first.startsWith(loc::tr("שגיאה ביצוא: {0}", ""))) << first.toStdString();
      EXPECT_TRUE(first.contains(out)) << first.toStdString();
      continue;
    }
    EXPECT_EQ(first, loc::tr("נשמרו {0} קבצים ל: {1}", QString::number(c.written.size()), loc::isolatedPath(out)));
    EXPECT_EQ(lines, c.lines);
    // What was written stays, and nothing is written after a Cancel. The
    // write the share held lands once the share answers again.
    const QStringList onDisk = c.held == Held::Writes ? QStringList{a} : c.written;
    QStringList files;
    // The condition assigns the listing before comparing it, so the failure text and the colour
    // loop below use the last one read.
    EXPECT_TRUE(testutil::waitUntil([&] { return (files = QDir(out).entryList(QDir::Files)) == onDisk; },
                                    testutil::kRealWorkMs))
        << files.join(' ').toStdString();
    testutil::pump(50);
    // Listed again after a pause, as a late write would only show up now.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), onDisk);
    if (c.end != End::Itself) {
      EXPECT_EQ(r.exporter->question(), nullptr);
    }
    // A frame left out is drawn on no picture: each shows its photo.
    if (c.frame != Frame::None) {
      for (const QString& file : files) {
        const QImage written(QDir(out).filePath(file));
        ASSERT_FALSE(written.isNull());
        const QColor centre = written.pixelColor(written.rect().center());
        // Bounds instead of exact values, because JPEG does not keep pure red exactly.
        EXPECT_GT(centre.red(), 200) << file.toStdString() << " " << centre.name().toStdString();
        EXPECT_LT(centre.blue(), 60) << file.toStdString() << " " << centre.name().toStdString();
      }
    }
  }
}

TEST(ExportAction, AlwaysAt600DpiAndQuality98AndYesOpensTheFolder) {
  // Both steps are replaced below, so the plain rig without the real service is enough and no file
  // is written.
  ActionRig base({paneltest::photo("a", 2)});
  int dpi = 0, quality = 0;
  QStringList opened;
  ExportAction::Steps steps;
  // Writes to the test's variables by reference. They are declared before the exporter, so they
  // are still there for as long as it is.
  steps.exportImages = [&](int d, QList<ImageItem>, int q, QString folder,
                          ExportWatch) -> QCoro::Task<Result<ExportOutcome>> {
    dpi = d;
    quality = q;
    ExportOutcome outcome;
    outcome.written = {folder + "/a.jpg", folder + "/b.jpg"};
    co_return Success{outcome};
  };
  steps.openFolder = [&](const QString& folder) {
    opened.append(folder);
    // Fails on purpose: the one click then shows both which folder was handed over and how the
    // reason reaches the user.
    return Result<void>::failure(GenericError("no file manager"));
  };
  ExportAction exporter(base.state(), base.rig.panel, base.progress(), steps);
  // Differs from 600 and 98 in both values, so the checks below would catch an export that took
  // over the print's quality.
  base.state().setPrintQuality(300, 80);
  base.rig.dialogs->folderAnswer = FileDialogAnswer::chosenPaths({"/tmp/x"});
  exporter.start();
  ASSERT_TRUE(testutil::waitUntil([&] { return exporter.question() != nullptr; }));
  EXPECT_EQ(dpi, 600);
  EXPECT_EQ(quality, 98);
  paneltest::buttonWithText(exporter.question(), loc::tr("כן"))->click();
  testutil::pump(30);
  EXPECT_EQ(opened, QStringList{"/tmp/x"});
  // Looks at the last message, since the export's own one comes before the question.
  EXPECT_EQ(base.messages.back().kind, Kind::Error);
  EXPECT_EQ(base.messages.back().text, loc::tr("שגיאה בפתיחת תיקייה: {0}", "no file manager"));
}

TEST(ExportAction, NoPhotosOrNoFolderShowNoProgress) {
  {
    ExportRig r({});
    r.chooseFolder();
    r.exporter->start();
    testutil::pump(30);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, loc::tr("אנא בחר תמונות ליצוא"));
    // A folder answer was ready but not asked for: the check for photos comes before the picker.
    EXPECT_EQ(r.rig.dialogs->foldersAsked, 0);
  }
  {
    ExportRig r({paneltest::photo("a", 1)});
    bool progressOpened = false;
    r.exporter->start();  // the picker is closed
    // Looks at the dialog on every round, because one that opened and closed again would be missed
    // by a single check at the end.
    testutil::waitUntil([&] {
      progressOpened = progressOpened || r.progress().isOpen();
      return r.rig.dialogs->foldersAsked == 1;
    });
    testutil::pump(30);
    EXPECT_FALSE(progressOpened);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_FALSE(r.state().isExporting());
  }
}

TEST(ExportAction, FolderThatCannotBeMadeGivesTheReason) {
  ExportRig r({});
  r.state().setImages({flowtest::photoItem("A", r.rig.env.flow.photo("a.jpg", Qt::red), 1)});
  // A plain file stands where the path needs a folder, so "file/out" cannot be created.
  QFile blocker(r.dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  r.rig.dialogs->folderAnswer = FileDialogAnswer::chosenPaths({r.dir.filePath("file/out")});
  r.exporter->start();
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && !r.state().isExporting(); }));
  EXPECT_EQ(r.messages[0].kind, Kind::Error);
  EXPECT_TRUE(r.messages[0].text.startsWith(loc::tr("שגיאה ביצוא: {0}", ""))) << r.messages[0].text.toStdString();
  // The wording of the reason is not fixed here. The message only has to be longer than its fixed
  // part, which means that some reason follows.
  EXPECT_GT(r.messages[0].text.size(), loc::tr("שגיאה ביצוא: {0}", "").size());
  EXPECT_FALSE(r.progress().isOpen());
  EXPECT_EQ(r.exporter->question(), nullptr);
}

TEST(ExportAction, PrintAndExportAtOnce) {
  ExportRig r({paneltest::photo("a", 2)});
  ExportAction::Steps steps;
  bool holdExport = true;
  steps.exportImages = [&](int, QList<ImageItem>, int, QString folder,
                          ExportWatch) -> QCoro::Task<Result<ExportOutcome>> {
    // waitWhile keeps a reference to the flag, so setting it to false further down lets this
    // export go on.
    auto waiting = actiontest::waitWhile(holdExport);
    co_await waiting;
    ExportOutcome outcome;
    outcome.written = {folder + "/a.jpg"};
    co_return Success{outcome};
  };
  steps.openFolder = [](const QString&) { return Result<void>::success(); };
  ExportAction exporter(r.state(), r.rig.panel, r.progress(), steps);
  r.chooseFolder();
  exporter.start();
  testutil::pump(30);
  ASSERT_TRUE(r.state().isExporting());
  // A finished one-page job lets the print go straight to sending, without a preparation step.
  r.services->ready = actiontest::jobOf(1);
  r.print();
  EXPECT_FALSE(r.rig.panel->exportButton()->isEnabled());
  // The export is still held at this point, so the recorded print shows that printing does not
  // wait for it.
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.services->recorded.empty(); }));
  holdExport = false;
  // The buttons are checked only after both flags are down, because either job could still keep
  // one disabled.
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.state().isExporting() && !r.state().isPrinting(); }));
  EXPECT_TRUE(r.rig.panel->exportButton()->isEnabled());
  EXPECT_TRUE(r.rig.panel->printButton()->isEnabled());
}

}  // namespace
