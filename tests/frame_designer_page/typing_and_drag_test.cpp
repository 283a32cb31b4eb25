// The designer used through the keyboard and mouse: typing into the text tools,
// adding the typed text, the text tools made anew on each opening of their tab,
// and a drag that leaves the saved-element cards alone.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/localization/tr.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/elements_panel.h"
#include "app/features/frame_designer/presentation/text_tools.h"
#include "tests/design_canvas/canvas_test_support.h"
#include "tests/frame_designer_page/page_test_support.h"
#include "tests/support/test_util.h"

using namespace pagetest;

namespace {

// Key presses that type `text`: QTest's own for Latin letters, for other
// letters (Hebrew) the key event a keyboard layout gives, carrying the letter.
void type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClicks(widget, QString(c));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

class DesignerTypingTest : public PageTest {
 protected:
  // The text tab of a new portrait project, opened by a click on its tab.
  TextTools* openTextTab(FrameDesignerPage* page) {
    createProject();
    EXPECT_TRUE(testutil::waitUntil([&] { return page->canvas() != nullptr; }));
    QTest::mouseClick(page->findChild<QPushButton*>("textTab"), Qt::LeftButton);
    testutil::pump(10);
    return page->textTools();
  }
  QString onlyText() const {
    const QList<DesignerElement>& elements = service_->currentProject()->elements;
    return elements.size() == 1 ? elements.front().text.value_or(QString()) : QStringLiteral("<not one element>");
  }
};

TEST_F(DesignerTypingTest, TypedTextIsAddedAndEditedInOrderInBothLanguages) {
  const struct {
    bool english;
    QString typed, more;
  } cases[] = {
      {true, "ABC", "DE"},
      {false, QStringLiteral("שלום"), QStringLiteral(" עולם")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Hebrew");
    window_.reset();
    service_.reset();
    FrameDesignerPage* page = openPage(c.english);
    TextTools* tools = openTextTab(page);
    ASSERT_TRUE(tools);
    auto* field = tools->findChild<QPlainTextEdit*>("textField");
    field->setFocus();
    type(field, c.typed);
    QTest::mouseClick(tools->findChild<QPushButton*>("addTextButton"), Qt::LeftButton);
    testutil::pump(10);
    EXPECT_EQ(onlyText(), c.typed);
    EXPECT_EQ(page->statusLabels()[1]->text(), loc::tr("טקסטים: {0}", 1));

    // The new text is selected: the field edits it, each key where the cursor is.
    EXPECT_EQ(field->toPlainText(), c.typed);
    type(field, c.more);
    EXPECT_EQ(onlyText(), c.typed + c.more);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(onlyText(), c.typed + c.more.chopped(1));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, "12");
    EXPECT_EQ(onlyText(), "12" + c.typed + c.more.chopped(1));
    EXPECT_EQ(field->toPlainText(), onlyText());
  }
}

TEST_F(DesignerTypingTest, TheTextToolsStartAfreshOnEveryOpeningOfTheirTab) {
  FrameDesignerPage* page = openPage();
  TextTools* tools = openTextTab(page);
  ASSERT_TRUE(tools);
  QTest::mouseClick(tools->findChild<QPushButton*>("quickSize_180"), Qt::LeftButton);
  QTest::mouseClick(tools->findChild<QAbstractButton*>("textSwatch_FFF44336"), Qt::LeftButton);
  ASSERT_EQ(tools->fontSize(), 180);
  // A click on the open tab keeps the panel.
  QTest::mouseClick(page->findChild<QPushButton*>("textTab"), Qt::LeftButton);
  EXPECT_EQ(page->textTools(), tools);

  QTest::mouseClick(page->findChild<QPushButton*>("elementsTab"), Qt::LeftButton);
  EXPECT_FALSE(page->textTools());
  QTest::mouseClick(page->findChild<QPushButton*>("textTab"), Qt::LeftButton);
  ASSERT_TRUE(page->textTools());
  EXPECT_EQ(page->textTools()->fontSize(), 80);
  EXPECT_EQ(page->textTools()->textColour(), 0xFF000000);

  // With a text selected the new panel takes that text's values.
  ElementTextStyle style{.family = QStringLiteral("Rubik"), .fontSize = 120.0, .color = 0xFF2196F3};
  service_->addTextElement(QStringLiteral("x"), {}, 0xFFFFFFFF, style, 4);
  QTest::mouseClick(page->findChild<QPushButton*>("elementsTab"), Qt::LeftButton);
  QTest::mouseClick(page->findChild<QPushButton*>("textTab"), Qt::LeftButton);
  ASSERT_TRUE(page->textTools());
  EXPECT_EQ(page->textTools()->fontSize(), 120);
  EXPECT_EQ(page->textTools()->fontFamily(), QStringLiteral("Rubik"));
  EXPECT_EQ(page->textTools()->strokeWidth(), 4);
}

TEST_F(DesignerTypingTest, DraggingAnElementLeavesTheSavedElementCardsAlone) {
  FrameDesignerPage* page = openPage();
  // Twenty saved drawings, as an operator collects them.
  auto save = [&](int i) {
    const QString svg = canvastest::writeSvg(dir_.filePath(QStringLiteral("e%1.svg").arg(i)), 40, 40);
    std::optional<Result<ElementAsset>> added;
    auto run = [&]() -> QCoro::Task<void> {
      added = co_await service_->addCustomElementFromFile({40, 40}, QFileInfo(svg).fileName(), svg);
    };
    auto started = run();
    return testutil::waitUntil([&] { return added.has_value(); }) && added->isSuccess();
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(save(i));
  createProject();
  const QString id = addShape({100, 100, 400, 400}, 0xFF2196F3);
  ASSERT_TRUE(testutil::waitUntil([&] { return page->canvas() && !page->canvas()->isInputSuppressed(); }));
  testutil::pump(20);
  ElementsPanel* panel = page->elementsPanel();
  ASSERT_EQ(panel->cards().size(), 20);
  const int built = panel->cardsBuilt();

  DesignCanvas* canvas = page->canvas();
  const double zoom = canvas->canvasZoom();
  const QPointF start = canvas->canvasOffset() + QPointF(300, 300) * zoom;
  QTest::mousePress(canvas, Qt::LeftButton, {}, start.toPoint());
  for (int step = 1; step <= 10; ++step) {
    const QPointF at = start.toPoint() + QPointF(5 * step, 3 * step);
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
  }
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, start.toPoint() + QPoint(50, 30));
  testutil::pump(10);

  const DesignProject& project = *service_->currentProject();
  const DesignerElement moved = *project.findElement(id);
  EXPECT_NEAR(moved.position.x(), 100 + 50 / zoom, 1e-6);
  EXPECT_NEAR(moved.position.y(), 100 + 30 / zoom, 1e-6);
  EXPECT_EQ(panel->cardsBuilt(), built);
  EXPECT_EQ(page->statusLabels()[3]->text(), loc::tr("עודכן: {0}", FrameDesignerPage::formatTime(project.modifiedAt)));
  EXPECT_EQ(canvas->project(), project);

  // A new saved element still shows as a card.
  ASSERT_TRUE(save(20));
  EXPECT_EQ(panel->cards().size(), 21);
}

}  // namespace
