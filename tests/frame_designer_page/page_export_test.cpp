// The page's PNG export: the picture whatever the view, the save dialog, the
// file name's suffix, replacing a file only after asking, cancel and failures.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/services/frame_png_export.h"
#include "app/shared/app_dialog.h"
#include "tests/design_canvas/canvas_test_support.h"
#include "tests/frame_designer_page/page_test_support.h"

using namespace pagetest;

namespace {

// Notes whether the export ring was shown whenever the button went disabled.
struct RingWatch : QObject {
  explicit RingWatch(FrameDesignerPage* page) : page(page) { page->exportButton()->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && !page->exportButton()->isEnabled()) {
      disabledWithRing.append(page->isExporting() && !page->exportRing()->isHidden());
    }
    return false;
  }
  FrameDesignerPage* page;
  QList<bool> disabledWithRing;
};

class PageExportTest : public PageTest {
 protected:
  // Exports with the save dialog answering `chosen`; waits for the message.
  QString exportAs(FrameDesignerPage* page, const QString& chosen) {
    dialogs_->save = chosen.isEmpty() ? FileDialogAnswer::cancelled() : FileDialogAnswer::chosenPaths({chosen});
    clearMessage();
    page->exportProject();
    testutil::waitUntil([&] { return !page->isExporting() && !message().isEmpty(); });
    return message();
  }
  // The path isolated: in Hebrew it reads from its root folder on.
  QString saved(const QString& path) { return loc::tr("הקובץ נשמר בהצלחה: {0}", loc::isolatedPath(path)); }
  QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

TEST_F(PageExportTest, TheDesignIsSavedAtItsFullSizeWhateverTheView) {
  FrameDesignerPage* page = openPage();
  createProject(FrameTemplateType::portrait);
  const QString red = addShape({100, 200, 50, 50}, 0xFFFF0000);
  service_->selectElement(red);
  ASSERT_TRUE(service_->showGrid());
  RingWatch watch(page);

  const struct {
    double zoom;
    QPointF offset;
  } views[] = {{0.2, {0, 0}}, {3, {-2000, -3000}}, {1, {500, 300}}};
  QImage first;
  for (const auto& view : views) {
    service_->setCanvasZoom(view.zoom);
    service_->setCanvasOffset(view.offset);
    const QString path = dir_.filePath(QStringLiteral("zoom%1.png").arg(view.zoom));
    EXPECT_EQ(exportAs(page, path), saved(path));
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    SCOPED_TRACE(view.zoom);
    ASSERT_EQ(image.size(), QSize(4500, 6000));
    if (first.isNull()) {
      first = image;
    } else {
      EXPECT_TRUE(image == first);
    }
  }
  EXPECT_EQ(first.pixel(300, 540), 0xFFFF0000u);
  // No selection border round the element, no grid line (every 20 template pixels).
  EXPECT_EQ(first.pixel(238, 540), 0u);
  EXPECT_EQ(first.pixel(48, 3000), 0u);
  EXPECT_EQ(first.pixel(2250, 3000), 0u);
  EXPECT_EQ(watch.disabledWithRing, QList<bool>({true, true, true}));
  EXPECT_TRUE(page->exportButton()->isEnabled());
  EXPECT_TRUE(page->exportRing()->isHidden());

  ASSERT_FALSE(dialogs_->saveRequests.empty());
  EXPECT_EQ(dialogs_->saveRequests.back().title, loc::tr("בחר מיקום לשמירת הקובץ"));
  EXPECT_EQ(dialogs_->saveRequests.back().fileName, FramePngExport::suggestedFileName(service_->currentProject()->name));
  EXPECT_EQ(dialogs_->saveRequests.back().defaultSuffix, "png");
}

TEST_F(PageExportTest, SuffixReplaceCancelAndFailure) {
  FrameDesignerPage* page = openPage();
  service_->createNewProject(canvastest::plainTemplate(QStringLiteral("custom_1"), {1000, 750}));
  addShape({0, 0, 10, 10}, 0xFF0000FF);

  EXPECT_EQ(exportAs(page, {}), loc::tr("הייצוא בוטל"));
  EXPECT_TRUE(QDir(dir_.path()).entryList({"*.png", "*.PNG"}).isEmpty());

  const QString frame = dir_.filePath("frame.png");
  EXPECT_EQ(exportAs(page, dir_.filePath("frame")), saved(frame));
  EXPECT_EQ(QImage(frame).size(), QSize(6000, 4500));
  EXPECT_EQ(exportAs(page, dir_.filePath("frame.v2")), saved(dir_.filePath("frame.v2.png")));
  // A name the dialog itself gave is used as it is: the dialog asked about it.
  const QString upper = dir_.filePath("X.PNG");
  canvastest::writeFile(upper, "old");
  EXPECT_EQ(exportAs(page, upper), saved(upper));
  EXPECT_NE(bytes(upper), "old");

  // "frame" now names an existing "frame.png": replaced only after a yes.
  canvastest::writeFile(frame, "old");
  for (const char* answer : {"keepFile", "replaceFile"}) {
    dialogs_->save = FileDialogAnswer::chosenPaths({dir_.filePath("frame")});
    clearMessage();
    page->exportProject();
    auto* dialog = shownDialog<AppDialog>("replaceFileDialog");
    ASSERT_TRUE(dialog) << answer;
    // The name reads as written inside the Hebrew question.
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join('\n').contains(loc::isolatedPath(QStringLiteral("frame.png"))))
        << texts.join('\n').toStdString();
    dialog->findChild<QPushButton*>(answer)->click();
    ASSERT_TRUE(testutil::waitUntil([&] { return !page->isExporting() && !message().isEmpty(); }));
    if (QString::fromLatin1(answer) == "keepFile") {
      EXPECT_EQ(message(), loc::tr("הייצוא בוטל"));
      EXPECT_EQ(bytes(frame), "old");
    } else {
      EXPECT_EQ(message(), saved(frame));
      EXPECT_EQ(QImage(frame).size(), QSize(6000, 4500));
    }
  }

  // A folder that does not exist: the reason is shown and no file is left.
  const QString nowhere = dir_.filePath("missing/frame.png");
  const QString failed = exportAs(page, nowhere);
  EXPECT_TRUE(failed.startsWith(loc::tr("שגיאה בייצוא: {0}", QString()))) << failed.toStdString();
  EXPECT_GT(failed.size(), loc::tr("שגיאה בייצוא: {0}", QString()).size());
  EXPECT_FALSE(QFile::exists(nowhere));
}

}  // namespace
