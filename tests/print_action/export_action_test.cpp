#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/core/localization/text_direction.h"
#include "app/features/printing/presentation/export_action.h"
#include "app/features/printing/services/export_service.h"
#include "app/shared/app_dialog.h"
#include "tests/print_action/action_rig.h"
#include "tests/support/hostile_pictures.h"

namespace {

using actiontest::ActionRig;
using actiontest::Message;
using Kind = PrintSidebarState::MessageKind;

struct ExportRig : ActionRig {
  QTemporaryDir dir;
  QStringList opened;
  std::unique_ptr<ExportAction> exporter;

  explicit ExportRig(QList<ImageItem> images) : ActionRig(std::move(images)) {
    ServiceLocator::registerSingleton(std::make_unique<ExportService>());
    ExportAction::Steps steps;
    steps.openFolder = [this](const QString& folder) {
      opened.append(folder);
      return Result<void>::success();
    };
    exporter = std::make_unique<ExportAction>(state(), rig.panel, progress(), steps);
  }
  QString folder() const { return dir.filePath("out"); }
  void chooseFolder() { rig.dialogs->folderAnswer = FileDialogAnswer::chosenPaths({folder()}); }
};

TEST(ExportAction, WritesEveryCopyThenOffersTheFolder) {
  flowtest::FlowEnv* flow = nullptr;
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
  ASSERT_EQ(files.size(), 5);
  EXPECT_TRUE(files[0].contains("600dpi")) << files[0].toStdString();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].kind, Kind::Success);
  // The path is isolated, so the Hebrew line cannot reorder its folders.
  EXPECT_EQ(r.messages[0].text,
            loc::tr("נשמרו {0} קבצים ל: {1}", "5", QChar(0x2066) + r.folder() + QChar(0x2069)));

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
      const bool made = file == "zero.jpg" || file == "huge.png" || file == "short.bmp";
      const QString path = made ? r.dir.filePath(file) : r.rig.env.flow.photo(file, Qt::red);
      QFile empty(path);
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
    if (!c.blocked.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(r.folder() + "/" + c.blocked));
    }
    r.chooseFolder();
    r.exporter->start();
    ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && !r.state().isExporting(); }));
    EXPECT_EQ(QDir(r.folder()).entryList(QDir::Files).size(), c.written);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, Kind::Missing);
    const QString text = r.messages[0].text;
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    EXPECT_EQ(lines[0], loc::tr("נשמרו {0} קבצים ל: {1}", QString::number(c.written), loc::isolatedPath(r.folder())));
    EXPECT_EQ(lines[1], c.secondLine);
    QString rest = text;
    rest.remove(r.folder()).remove(c.named);
    EXPECT_FALSE(rest.contains(QRegularExpression("[A-Za-z]"))) << "English in: " << text.toStdString();
    // What was written can be opened.
    EXPECT_TRUE(testutil::waitUntil([&] { return r.exporter->question() != nullptr; }));
  }
}

TEST(ExportAction, AlwaysAt600DpiAndQuality98AndYesOpensTheFolder) {
  ActionRig base({paneltest::photo("a", 2)});
  int dpi = 0, quality = 0;
  QStringList opened;
  ExportAction::Steps steps;
  steps.exportImages = [&](int d, QList<ImageItem>, int q, QString folder) -> QCoro::Task<Result<ExportOutcome>> {
    dpi = d;
    quality = q;
    ExportOutcome outcome;
    outcome.written = {folder + "/a.jpg", folder + "/b.jpg"};
    co_return Success{outcome};
  };
  steps.openFolder = [&](const QString& folder) {
    opened.append(folder);
    return Result<void>::failure(GenericError("no file manager"));
  };
  ExportAction exporter(base.state(), base.rig.panel, base.progress(), steps);
  base.state().setPrintQuality(300, 80);
  base.rig.dialogs->folderAnswer = FileDialogAnswer::chosenPaths({"/tmp/x"});
  exporter.start();
  ASSERT_TRUE(testutil::waitUntil([&] { return exporter.question() != nullptr; }));
  EXPECT_EQ(dpi, 600);
  EXPECT_EQ(quality, 98);
  paneltest::buttonWithText(exporter.question(), loc::tr("כן"))->click();
  testutil::pump(30);
  EXPECT_EQ(opened, QStringList{"/tmp/x"});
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
    EXPECT_EQ(r.rig.dialogs->foldersAsked, 0);
  }
  {
    ExportRig r({paneltest::photo("a", 1)});
    bool progressOpened = false;
    r.exporter->start();  // the picker is closed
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
  QFile blocker(r.dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  r.rig.dialogs->folderAnswer = FileDialogAnswer::chosenPaths({r.dir.filePath("file/out")});
  r.exporter->start();
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.messages.empty() && !r.state().isExporting(); }));
  EXPECT_EQ(r.messages[0].kind, Kind::Error);
  EXPECT_TRUE(r.messages[0].text.startsWith(loc::tr("שגיאה ביצוא: {0}", ""))) << r.messages[0].text.toStdString();
  EXPECT_GT(r.messages[0].text.size(), loc::tr("שגיאה ביצוא: {0}", "").size());
  EXPECT_FALSE(r.progress().isOpen());
  EXPECT_EQ(r.exporter->question(), nullptr);
}

TEST(ExportAction, PrintAndExportAtOnce) {
  ExportRig r({paneltest::photo("a", 2)});
  ExportAction::Steps steps;
  bool holdExport = true;
  steps.exportImages = [&](int, QList<ImageItem>, int, QString folder) -> QCoro::Task<Result<ExportOutcome>> {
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
  r.services->ready = actiontest::jobOf(1);
  r.print();
  EXPECT_FALSE(r.rig.panel->exportButton()->isEnabled());
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.services->recorded.empty(); }));
  holdExport = false;
  ASSERT_TRUE(testutil::waitUntil([&] { return !r.state().isExporting() && !r.state().isPrinting(); }));
  EXPECT_TRUE(r.rig.panel->exportButton()->isEnabled());
  EXPECT_TRUE(r.rig.panel->printButton()->isEnabled());
}

}  // namespace
