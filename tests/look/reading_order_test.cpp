// The Hebrew screens at the start-up size read their numbers, units and names
// in order: a layout's "4×3" and a "300 DPI" keep their order inside
// right-to-left lines, rows of text start at the leading edge, a long file
// name is shortened to fit the message bar, the photo grids fill from the
// right, and the straighten ruler keeps the numbers at its ends.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGlyphRun>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <cmath>

#include "app/core/localization/tr.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/home/presentation/batch_history_dialog.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/printing/presentation/capacity_summary.h"
#include "app/features/printing/presentation/labelled_dropdown.h"
#include "app/features/printing/presentation/margin_presets_content.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/presentation/quality_presets.h"
#include "app/features/starred/starred_page.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/app_dialog.h"
#include "app/shared/file_name_list.h"
#include "app/shared/message_bar.h"
#include "app/shared/straighten_ruler.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/starred_page/starred_page_support.h"
#include "tests/support/app_window.h"
#include "tests/support/drawn_text.h"
#include "tests/support/test_util.h"

namespace {

// A line as a widget shows it, and parts of it (each found at its first
// occurrence) in the order they must stand from left to right.
struct Reading {
  QString place;
  QString text;
  QFont font;
  Qt::LayoutDirection direction;
  QStringList leftToRight;
};

// The centre x of the glyphs of `part` in `text` laid out as one line.
double centreOf(const Reading& reading, const QString& part) {
  const qsizetype at = reading.text.indexOf(part);
  if (at < 0) return std::nan("");
  QTextLayout layout(reading.text, reading.font);
  QTextOption option;
  option.setTextDirection(reading.direction);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(100000);
  layout.endLayout();
  double left = INFINITY, right = -INFINITY;
  for (const QGlyphRun& run : line.glyphRuns(int(at), int(part.size()))) {
    for (const QPointF& p : run.positions()) {
      left = std::min(left, p.x());
      right = std::max(right, p.x());
    }
  }
  return (left + right) / 2;
}

// The text `widget` draws, as runs in its own coordinates.
QList<DrawnText::Run> drawnBy(QWidget* widget) {
  DrawnText drawn;
  widget->render(&drawn);
  return drawn.runs();
}

// The rightmost column of `widget`'s picture where its text shows: a pixel of
// its middle rows far from the colour at the top of its middle.
int lastInkColumn(QWidget* widget) {
  const QImage shot = widget->grab().toImage();
  const QRgb paper = shot.pixel(shot.width() / 2, 2);
  for (int x = shot.width() - 1; x >= 0; --x) {
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y) {
      const QRgb c = shot.pixel(x, y);
      if (std::abs(qRed(c) - qRed(paper)) + std::abs(qGreen(c) - qGreen(paper)) + std::abs(qBlue(c) - qBlue(paper)) > 150)
        return x;
    }
  }
  return -1;
}

template <typename T>
T* waitFor(QWidget* top, const char* name = nullptr) {
  T* found = nullptr;
  testutil::waitUntil([&] {
    found = name ? top->window()->findChild<T*>(QLatin1String(name)) : top->window()->findChild<T*>();
    return found && found->isVisible();
  });
  return found;
}

int xIn(QWidget* widget, QWidget* top) { return widget->mapTo(top, QPoint(0, 0)).x(); }

}  // namespace

TEST(ReadingOrder, HebrewScreensKeepNumbersUnitsNamesAndPhotosInOrder) {
  starredtest::StarredEnv env;
  // An earlier batch for the history, the photos on screen, two enlargements and a print of 7 × 2.
  for (const char* name : {"earlier1", "earlier2"}) env.addPhoto(QLatin1String(name), QSize(300, 400));
  env.images().clearAllImages();
  for (const char* name : {"photo1", "photo2", "photo3"}) env.addPhoto(QLatin1String(name), QSize(300, 400));
  env.star(QStringLiteral("star1"));
  env.star(QStringLiteral("star2"));
  PrintJobMeta meta;
  meta.printerName = QStringLiteral("Studio");
  meta.paperName = QStringLiteral("A4");
  meta.rows = 7;
  meta.cols = 2;
  meta.imagesCount = 1;
  meta.totalDuplicates = 1;
  ASSERT_TRUE(ServiceLocator::get<EventStatsService>().recordPrint(meta, 3, 0.0).isSuccess());

  testutil::AppWindow app(false, {1200, 800});
  auto* home = qobject_cast<HomePage*>(app.root->currentPage());
  ASSERT_NE(home, nullptr);
  HomePageState& state = *home->state();
  testutil::pump(50);
  QList<Reading> readings;

  // Statistics: the job's layout reads rows first.
  state.openStatistics();
  ASSERT_TRUE(testutil::waitUntil([&] { return app.root->pageCount() == 2; }));
  testutil::pump(50);
  testutil::saveScreenshot(app.root, QStringLiteral("reading_order_stats"));
  for (QLabel* label : app.root->currentPage()->findChildren<QLabel*>())
    if (label->text().contains(QStringLiteral("פריסה"))) {
      readings.append({"statistics job line", label->text(), label->font(), label->layoutDirection(),
                       {"7", "2", QStringLiteral("פריסה")}});
      // As the label draws it: its own text control lays the line out.
      DrawnText drawn;
      label->render(&drawn);
      EXPECT_EQ(drawn.leftToRight(QStringLiteral("72")), QStringLiteral("72"));
    }
  app.root->pop();
  testutil::pump(20);

  // The print panel: the capacity of a 4 × 3 page and the resolutions of the quality list.
  PrintSidebar* panel = state.printPanel();
  panel->state().setRows(4);
  panel->state().setCols(3);
  testutil::pump(50);
  const QStringList capacity = panel->capacitySummary()->lines();
  ASSERT_GE(capacity.size(), 2);
  readings.append({"capacity summary", capacity[1], panel->capacitySummary()->font(),
                   panel->capacitySummary()->layoutDirection(), {"12", "4", "3", QStringLiteral("קיבולת")}});
  QComboBox* quality = panel->qualityPresets()->dropdown()->comboBox();
  readings.append({"quality 300", quality->itemText(0), quality->font(), quality->layoutDirection(),
                   {"300", "DPI", QStringLiteral("סטנדרט")}});
  readings.append({"quality 450", quality->itemText(1), quality->font(), quality->layoutDirection(),
                   {"450", "DPI", QStringLiteral("ברירת"), "Pro"}});
  testutil::saveScreenshot(panel, QStringLiteral("reading_order_print_panel"));

  ASSERT_EQ(readings.size(), 4);
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.place.toStdString() + ": " + reading.text.toStdString());
    for (qsizetype i = 1; i < reading.leftToRight.size(); ++i) {
      EXPECT_LT(centreOf(reading, reading.leftToRight[i - 1]), centreOf(reading, reading.leftToRight[i]))
          << reading.leftToRight[i - 1].toStdString() << " left of " << reading.leftToRight[i].toStdString();
    }
  }

  // The margin presets: each row starts at the dialog's leading edge, the right.
  panel->openMarginsPresetDialog();
  AppDialog* presets = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] { return (presets = panel->presetsDialog()) && presets->isVisible(); }));
  testutil::pump(30);
  testutil::saveScreenshot(presets, QStringLiteral("reading_order_margin_presets"));
  auto* content = presets->findChild<MarginPresetsContent*>();
  ASSERT_NE(content, nullptr);
  for (QPushButton* row : content->builtInButtons()) EXPECT_GE(lastInkColumn(row), row->width() - 12) << row->text().toStdString();
  presets->close();

  // A message naming many files with long names: every line within the bar.
  QStringList unwritten;
  for (int i = 1; i <= 26; ++i)
    unwritten << QStringLiteral("/photos/IMG_20240601_birthday_party_in_the_garden_with_family_%1.jpg").arg(i);
  MessageBar* bar = MessageBar::show(
      app.root, loc::tr("לא ניתן לכתוב את {0}: {1}", fileNameList(unwritten), loc::tr("קיימת תיקייה בשם זה")));
  ASSERT_NE(bar, nullptr);
  testutil::pump(30);
  testutil::saveScreenshot(app.root, QStringLiteral("reading_order_message_bar"));
  auto* message = bar->findChild<QLabel*>();
  int starts = 0;
  for (const DrawnText::Run& run : drawnBy(message)) {
    EXPECT_GE(run.left, -0.5) << run.text.toStdString();
    EXPECT_LE(run.left + run.width, message->width() + 0.5) << run.text.toStdString();
    // A name wider than a line may carry breaks that show nothing between its letters.
    starts += int(QString(run.text).remove(QChar(0x200B)).count(QStringLiteral("IMG")));
  }
  EXPECT_EQ(starts, 5);  // each named file shows where its name starts

  // The enlargements: the first photo at the right of the second.
  state.openStarred();
  ASSERT_TRUE(testutil::waitUntil([&] { return app.root->pageCount() == 2; }));
  auto* starred = qobject_cast<StarredPage*>(app.root->currentPage());
  ASSERT_NE(starred, nullptr);
  ASSERT_TRUE(testutil::waitUntil([&] { return starred->items().size() == 2 && starred->cellFor(starred->items()[1].id); }));
  testutil::pump(200);
  testutil::saveScreenshot(app.root, QStringLiteral("reading_order_starred"));
  EXPECT_GT(xIn(starred->cellFor(starred->items()[0].id), starred),
            xIn(starred->cellFor(starred->items()[1].id), starred));
  app.root->pop();
  testutil::pump(20);

  // The batch history: the first photo of the batch at the right of the second.
  state.batchHistory()->showBatchHistory();
  auto* history = waitFor<BatchHistoryDialog>(app.root, "batchHistoryDialog");
  ASSERT_NE(history, nullptr);
  ASSERT_GE(history->tiles().size(), 2);
  testutil::pump(50);
  testutil::saveScreenshot(history, QStringLiteral("reading_order_batch_history"));
  EXPECT_GT(xIn(history->tiles()[0], history), xIn(history->tiles()[1], history));
  history->close();

  // The straighten ruler 210 pixels wide at 0°: every number of its range, whole, inside it.
  DrawnText ruler;
  {
    QPainter painter(&ruler);
    StraightenRuler::paintRuler(painter, 210, 0, Qt::white);
  }
  QStringList numbers;
  for (const DrawnText::Run& run : ruler.runs()) {
    numbers << run.text;
    EXPECT_GE(run.left, 0) << run.text.toStdString();
    EXPECT_LE(run.left + run.width, 210) << run.text.toStdString();
  }
  EXPECT_EQ(numbers.join(' ').toStdString(), "-15 -10 -5 0 5 10 15");
}
