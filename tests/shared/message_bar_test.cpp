#include <gtest/gtest.h>

#include <QLabel>

#include "app/core/theme/app_theme.h"
#include "app/shared/message_bar.h"
#include "tests/support/test_util.h"

TEST(MessageBar, FloatsAtTheBottomAndReplacesTheLastMessage) {
  QWidget window;
  window.resize(800, 600);
  auto* screen = new QWidget(&window);
  window.show();

  MessageBar* bar = MessageBar::show(screen, QStringLiteral("first"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), &window);
  EXPECT_EQ(bar->width(), 320);
  EXPECT_EQ(bar->geometry().center().x(), window.rect().center().x());
  EXPECT_EQ(bar->geometry().bottom() + 1, 600 - MessageBar::kBottomMargin);
  EXPECT_EQ(bar->findChild<QLabel*>()->font().pixelSize(), 12);

  MessageBar::Style red;
  red.background = QColor(0xFFE53935);
  red.durationMs = 50;
  EXPECT_EQ(MessageBar::show(screen, QStringLiteral("second"), red), bar);  // one bar per window
  EXPECT_EQ(bar->text(), "second");

  window.resize(1000, 700);  // follows the window
  EXPECT_EQ(bar->geometry().center().x(), window.rect().center().x());
  EXPECT_EQ(bar->geometry().bottom() + 1, 700 - MessageBar::kBottomMargin);

  ASSERT_TRUE(testutil::waitUntil([&] { return MessageBar::current(screen) == nullptr; }, 2000));
}
