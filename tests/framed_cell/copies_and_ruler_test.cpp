// The copies control and the straighten ruler on their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/shared/duplicate_controls.h"
#include "app/shared/straighten_bar.h"
#include "app/shared/straighten_ruler.h"
#include "tests/framed_cell/cell_test_support.h"

using namespace celltest;

namespace {

ImageItem withCopies(int count) {
  ImageItem item;
  item.id = "c1";
  item.path = "/photos/c1.jpg";
  item.duplicateCount = count;
  return item;
}

// A control in a window with a second, focusable widget to click into.
struct CopiesWindow {
  CopiesWindow(int count, int minCount) {
    window = new QWidget();
    auto* column = new QVBoxLayout(window);
    controls = new DuplicateControls(
        withCopies(count), [this](int c) { reported.append(c); }, minCount, window);
    other = new QPushButton("other", window);
    column->addWidget(controls);
    column->addWidget(other);
    window->show();
    QApplication::setActiveWindow(window);
  }
  ~CopiesWindow() { delete window; }

  void click(DuplicateControls::Part part) {
    QTest::mouseClick(controls, Qt::LeftButton, {}, controls->partRect(part).center());
  }
  void type(const QString& keys) {
    click(DuplicateControls::Part::Count);
    QTest::keyClicks(controls->field(), keys);
  }

  QWidget* window;
  DuplicateControls* controls;
  QPushButton* other;
  QList<int> reported;
};

}  // namespace

TEST(CopiesControl, ButtonsFollowTheCountAndTheLimits) {
  struct Case {
    int count, minCount;
    bool minus, plus;
  };
  for (const Case& c : {Case{0, 0, false, true}, Case{1, 0, true, true}, Case{1, 1, false, true},
                        Case{2, 1, true, true}, Case{99, 0, true, false}, Case{98, 1, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.count << " of min " << c.minCount);
    CopiesWindow w(c.count, c.minCount);
    EXPECT_EQ(w.controls->isPartEnabled(DuplicateControls::Part::Minus), c.minus);
    EXPECT_EQ(w.controls->isPartEnabled(DuplicateControls::Part::Plus), c.plus);
    w.click(DuplicateControls::Part::Minus);
    w.click(DuplicateControls::Part::Plus);
    QList<int> expected;
    if (c.minus) expected << c.count - 1;
    if (c.plus) expected << c.count + 1;
    EXPECT_EQ(w.reported, expected) << "a disabled button ignores presses";
  }
}

TEST(CopiesControl, PlusReportsAndShowsTheNewCountOnlyAfterTheOwnerStoresIt) {
  CopiesWindow w(5, 0);
  w.click(DuplicateControls::Part::Plus);
  EXPECT_EQ(w.reported, QList<int>{6});
  EXPECT_EQ(w.controls->imageItem().duplicateCount, 5);
  w.controls->setImageItem(withCopies(6));
  EXPECT_EQ(w.controls->imageItem().duplicateCount, 6);
  EXPECT_EQ(w.controls->field()->text(), "6");
}

TEST(CopiesControl, TypedValues) {
  struct Case {
    const char* keys;
    int minCount;
    QString shown;            // the field's text after typing
    std::optional<int> report;
  };
  const Case cases[] = {
      {"99", 0, "99", 99},
      {"123", 0, "12", 12},   // at most two characters
      {"a7b", 0, "7", 7},     // only digits
      {"", 0, "", std::nullopt},
      {"0", 1, "0", std::nullopt},  // below the editor's minimum: the old count comes back
      {"0", 0, "0", 0},
      {"3", 0, "3", 3},       // equal to the count is still reported
      {"#a12", 0, "12", 12},  // pasted: its digits are kept
      {"#x3y45", 0, "34", 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CopiesWindow w(3, c.minCount);
    w.click(DuplicateControls::Part::Count);
    ASSERT_TRUE(w.controls->isEditing());
    EXPECT_TRUE(w.controls->field()->hasSelectedText()) << "the count is selected, so typing replaces it";
    if (*c.keys == '\0') {
      QTest::keyClick(w.controls->field(), Qt::Key_Backspace);  // the operator erases the count
    } else if (*c.keys == '#') {
      QApplication::clipboard()->setText(QString::fromUtf8(c.keys + 1));
      QTest::keySequence(w.controls->field(), QKeySequence::Paste);
    } else {
      QTest::keyClicks(w.controls->field(), c.keys);
    }
    EXPECT_EQ(w.controls->field()->text(), c.shown);
    QTest::keyClick(w.controls->field(), Qt::Key_Return);
    EXPECT_FALSE(w.controls->isEditing());
    EXPECT_EQ(w.reported, c.report ? QList<int>{*c.report} : QList<int>{});
    if (!c.report) {
      EXPECT_EQ(w.controls->field()->text(), "3");
    }
  }
}

TEST(CopiesControl, EnterThenFocusLossReportsOnce) {
  CopiesWindow w(2, 0);
  w.type("7");
  QTest::keyClick(w.controls->field(), Qt::Key_Return);
  w.other->setFocus();
  QTest::mouseClick(w.other, Qt::LeftButton);
  EXPECT_EQ(w.reported, QList<int>{7});
}

TEST(CopiesControl, FocusLossOrAClickOutsideEndsTheEdit) {
  {
    CopiesWindow w(2, 0);
    w.type("8");
    w.other->setFocus();
    EXPECT_FALSE(w.controls->isEditing());
    EXPECT_EQ(w.reported, QList<int>{8});
  }
  {
    // A click on a part of the window that takes no focus.
    CopiesWindow w(2, 0);
    w.type("9");
    QTest::mouseClick(w.window, Qt::LeftButton, {}, {2, w.window->height() - 2});
    EXPECT_FALSE(w.controls->isEditing());
    EXPECT_EQ(w.reported, QList<int>{9});
  }
}

TEST(CopiesControl, AnOutsideUpdateWhileTypingKeepsTheText) {
  CopiesWindow w(2, 0);
  w.type("4");
  w.controls->setImageItem(withCopies(5));  // face detection set the count meanwhile
  EXPECT_EQ(w.controls->field()->text(), "4");
  EXPECT_TRUE(w.controls->isEditing());
  QTest::keyClick(w.controls->field(), Qt::Key_Return);
  EXPECT_EQ(w.reported, QList<int>{4});
  // Not editing: an outside change shows.
  w.controls->setImageItem(withCopies(11));
  EXPECT_EQ(w.controls->field()->text(), "11");
}

TEST(StraightenRulerModel, DragTable) {
  struct Case {
    double start;
    QList<double> moves;
    QList<double> reported;
  };
  const Case cases[] = {
      {0, {-70}, {10}},
      {0, {14}, {-2}},
      {0, {-2.1, -0.7}, {0, 0.4}},         // the snap only hides small angles
      {14, {-14, -70, 7}, {15, 15, 14}},   // clamped raw angle: back at once
      {-15, {0, 7}, {-15}},                // a move of 0 reports nothing; -16 clamps to -15
  };
  for (const Case& c : cases) {
    StraightenRuler ruler;
    ruler.setValue(c.start);
    QList<double> reported;
    ruler.onChanged = [&](double v) { reported.append(v); };
    ruler.beginDrag();
    for (double dx : c.moves) ruler.handleMove(dx);
    ruler.endDrag();
    ASSERT_EQ(reported.size(), c.reported.size()) << c.start;
    for (int i = 0; i < reported.size(); ++i)
      EXPECT_NEAR(reported[i], c.reported[i], 1e-9) << c.start << " step " << i;
    EXPECT_FALSE(ruler.dragValue());
  }
}

TEST(StraightenRulerModel, DragGoesOnFromItsOwnAngleNotTheRebuiltValue) {
  StraightenRuler ruler;
  ruler.onChanged = [&](double v) { ruler.setValue(v); };
  ruler.beginDrag();
  ruler.handleMove(-2.1);  // raw 0.3, reported and stored as 0
  EXPECT_EQ(ruler.value(), 0);
  ruler.handleMove(-0.7);  // from 0.3, not from 0
  EXPECT_NEAR(ruler.value(), 0.4, 1e-9);
}

TEST(StraightenRulerModel, TicksAndLabels) {
  const auto ticks = StraightenRuler::ticks(210, 0);
  ASSERT_EQ(ticks.size(), 31);
  EXPECT_EQ(ticks.first().degree, -15);
  EXPECT_DOUBLE_EQ(ticks.first().x, 0);
  EXPECT_EQ(ticks.last().degree, 15);
  EXPECT_DOUBLE_EQ(ticks.last().x, 210);
  QList<int> majors;
  for (const auto& t : ticks)
    if (t.major) majors << t.degree;
  EXPECT_EQ(majors, (QList<int>{-15, -10, -5, 0, 5, 10, 15}));
  // At 10° the marker stands on the 10 tick, the ticks beyond 15 are gone.
  for (const auto& t : StraightenRuler::ticks(210, 10)) {
    EXPECT_LE(t.degree, 15);
    if (t.degree == 10) {
      EXPECT_DOUBLE_EQ(t.x, 105);
    }
  }

  EXPECT_EQ(StraightenBar::angleLabel(0), QString::fromUtf8("0.0°"));
  EXPECT_EQ(StraightenBar::angleLabel(-12.34), QString::fromUtf8("-12.3°"));
  EXPECT_EQ(StraightenBar::angleLabel(3.5), QString::fromUtf8("3.5°"));
}

TEST(StraightenRulerModel, ANegativeAngleReadsTheSameInBothDirections) {
  // The label drawn in a right-to-left cell must show the same pixels as in a
  // left-to-right one: "-5.7°", not its minus sign moved behind the number.
  StraightenBar bar;
  bar.resize(220, StraightenBar::kHeight);
  bar.setValue(-5.7);
  auto label = [&bar](Qt::LayoutDirection direction) {
    QGuiApplication::setLayoutDirection(direction);  // as the Hebrew interface sets it
    bar.setLayoutDirection(direction);
    const QRect place = bar.labelRect();
    // Rows clear of the band's rounded ends, which mirror with the direction.
    return bar.grab(QRect(place.x(), 3, place.width(), StraightenBar::kHeight - 6)).toImage();
  };
  const QImage ltr = label(Qt::LeftToRight);
  const QImage rtl = label(Qt::RightToLeft);
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  EXPECT_EQ(ltr, rtl);
}

// The angle label holds the widest angle in its font, and the ruler's first
// number beside it stays a pixel clear of it, in both directions.
TEST(StraightenRulerModel, TheAngleLabelFitsAndClearsTheRulersFirstNumber) {
  StraightenBar bar;
  bar.resize(160, StraightenBar::kHeight);  // a grid cell's bar
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    bar.setLayoutDirection(direction);
    const bool rtl = direction == Qt::RightToLeft;
    for (const double angle : {-15.0, -2.7, 0.0}) {
      SCOPED_TRACE(std::string(rtl ? "right to left at " : "left to right at ") + std::to_string(angle));
      bar.setValue(angle);
      const QRect label = bar.labelRect();
      EXPECT_LE(QFontMetricsF(bar.labelFont()).horizontalAdvance(StraightenBar::angleLabel(angle)), label.width() - 2);
      const QRect ruler = bar.ruler()->geometry();
      EXPECT_FALSE(ruler.intersects(label));
      // The number nearest the label, where the ruler draws it, in the bar's coordinates.
      const QFont font = StraightenRuler::numberFont(bar.ruler()->font());
      std::optional<QRectF> first;
      for (const auto& tick : StraightenRuler::ticks(ruler.width(), angle)) {
        if (!tick.major) continue;
        const auto place = StraightenRuler::numberRect(ruler.width(), tick, font);
        if (!place) continue;
        const QRectF inBar = place->translated(ruler.x(), 0);
        if (!first || (rtl ? inBar.right() > first->right() : inBar.left() < first->left())) first = inBar;
      }
      ASSERT_TRUE(first);
      const double gap = rtl ? label.left() - first->right() : first->left() - (label.left() + label.width());
      EXPECT_GE(gap, 1.0);
    }
  }
}

TEST(StraightenRulerModel, PointerDragOnTheWidget) {
  StraightenRuler ruler;
  ruler.resize(210, 26);
  ruler.show();
  QList<double> reported;
  ruler.onChanged = [&](double v) {
    reported.append(v);
    ruler.setValue(v);
  };
  int resets = 0;
  ruler.onReset = [&] { ++resets; };
  QTest::mousePress(&ruler, Qt::LeftButton, {}, {105, 13});
  QTest::mouseMove(&ruler, {70, 13});   // 35 to the left: +5
  QTest::mouseMove(&ruler, {175, 13});  // 105 to the right: 15 lower
  QTest::mouseRelease(&ruler, Qt::LeftButton, {}, {175, 13});
  ASSERT_EQ(reported.size(), 2);
  EXPECT_DOUBLE_EQ(reported[0], 5);
  EXPECT_DOUBLE_EQ(reported[1], -10);
  QTest::mouseDClick(&ruler, Qt::LeftButton);
  QTest::mouseRelease(&ruler, Qt::LeftButton);
  EXPECT_EQ(resets, 1);
}
