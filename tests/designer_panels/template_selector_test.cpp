// The template selector: hover on one card at a time, taps, bounded scrolling.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include "app/features/frame_designer/presentation/template_selector.h"
#include "tests/support/test_util.h"

namespace {

QList<FrameTemplate> templates(int count) {
  QList<FrameTemplate> list;
  for (int i = 0; i < count; ++i) {
    FrameTemplate frame;
    frame.id = QStringLiteral("t%1").arg(i);
    frame.name = QStringLiteral("Template %1").arg(i);
    frame.type = i % 2 ? FrameTemplateType::polaroid : FrameTemplateType::portrait;
    frame.size = QSizeF(1800, 2200);
    list.append(frame);
  }
  return list;
}

}  // namespace

TEST(TemplateSelectorTest, HoverFollowsThePointerAndATapReportsTheTemplate) {
  QList<QString> tapped;
  TemplateSelector selector(templates(3), [&](const FrameTemplate& frame) { tapped.append(frame.id); });
  selector.resize(700, 600);
  selector.show();
  testutil::pump(20);
  const auto cards = selector.cards();
  ASSERT_EQ(cards.size(), 3);
  EXPECT_NEAR(cards[0]->height(), cards[0]->width() / 0.8, 1.5);

  QEnterEvent enterFirst({5, 5}, {5, 5}, {5, 5});
  QApplication::sendEvent(cards[0], &enterFirst);
  EXPECT_TRUE(cards[0]->isHovered());
  // Moving to the next card: the first leaves, the second enters.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(cards[0], &leave);
  QEnterEvent enterSecond({5, 5}, {5, 5}, {5, 5});
  QApplication::sendEvent(cards[1], &enterSecond);
  EXPECT_FALSE(cards[0]->isHovered());
  EXPECT_TRUE(cards[1]->isHovered());
  EXPECT_EQ(selector.hoveredId(), QStringLiteral("t1"));

  QTest::mouseClick(cards[2], Qt::LeftButton, {}, {20, 20});
  EXPECT_EQ(tapped, QList<QString>{QStringLiteral("t2")});
}

TEST(TemplateSelectorTest, BoundedHeightScrollsAndUnboundedGrows) {
  TemplateSelector bounded(templates(8), {}, TemplateSelector::Height::Bounded);
  bounded.resize(600, 420);
  bounded.show();
  testutil::pump(20);
  ASSERT_NE(bounded.scrollArea(), nullptr);
  EXPECT_GT(bounded.scrollArea()->verticalScrollBar()->maximum(), 0);
  EXPECT_LE(bounded.height(), 420);

  TemplateSelector unbounded(templates(8), {});
  unbounded.resize(600, 420);
  unbounded.show();
  testutil::pump(20);
  EXPECT_EQ(unbounded.scrollArea(), nullptr);
  // Three rows of cards do not fit into 420: the selector asks for more.
  EXPECT_GT(unbounded.minimumSizeHint().height(), 420);

  TemplateSelector empty({}, {});
  empty.resize(600, 420);
  EXPECT_TRUE(empty.cards().isEmpty());
}

TEST(TemplateSelectorTest, TheSizeReadsWidthFirstInAHebrewLineToo) {
  for (Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
    const QString shown = TemplateSelector::sizeText({1875, 2500});
    QTextLayout layout(shown);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    // The width stands left of the height, as "1875×2500" is written (cursors
    // inside each number, where the direction is not in doubt).
    EXPECT_LT(line.cursorToX(int(shown.indexOf("1875")) + 2), line.cursorToX(int(shown.indexOf("2500")) + 2))
        << (direction == Qt::RightToLeft ? "right to left" : "left to right");
  }
}
