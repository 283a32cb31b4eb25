// The canvas widget: its layout, taps and inline editing, wheel and drag on
// the photo being edited, divider handles, captions and the cell menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTextLayout>
#include <cmath>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/core/theme/app_theme.h"
#include "app/features/collage/models/collage_cover_rule.h"
#include "app/features/collage/models/collage_geometry.h"
#include "app/features/collage/presentation/collage_canvas.h"
#include "app/features/collage/services/collage_service.h"
#include "app/shared/message_bar.h"
#include "tests/collage_canvas/canvas_test_support.h"

namespace {

using namespace canvastest;

// A 2 × 2 collage on a square magnet in a 416 × 416 widget: the canvas is
// 400 × 400, the cells [8, 198) and [202, 392) on each axis.
struct Shown {
  explicit Shown(CanvasEnv& env) : canvas(env.service()) {
    canvas.resize(416, 416);
    canvas.show();
    testutil::pump(0);
  }
  CollageCanvas canvas;
};

const QPointF kCell00(103, 103);
const QPointF kCell01(297, 103);
const QPointF kCell11(297, 297);

QString messageOf(QWidget& widget) {
  MessageBar* bar = MessageBar::current(&widget);
  return bar ? bar->text() : QString();
}

TEST(CollageCanvas, LayoutRecordsTheCanvasSizeAndWritesItToTheService) {
  CanvasEnv env;
  CollageCanvas canvas(env.service());
  canvas.resize(416, 416);
  EXPECT_FALSE(canvas.canvasSize());
  canvas.show();
  testutil::pump(0);
  EXPECT_EQ(canvas.canvasSize(), QSizeF(400, 400));
  EXPECT_EQ(env.service().canvasSize(), QSizeF(400, 400));
  canvas.resize(616, 216);  // the square box follows the height
  testutil::pump(0);
  EXPECT_EQ(env.service().canvasSize(), QSizeF(200, 200));
  MagnetSizeModel wide;
  wide.widthCm = 20;
  wide.heightCm = 10;
  env.service().setMagnetSize(wide);
  EXPECT_EQ(env.service().canvasSize(), QSizeF(416, 200));
}

TEST(CollageCanvas, TapSelectsWithAHintAndDoubleClickTogglesInlineEdit) {
  CanvasEnv env;
  env.place(0, 0, env.solid("a", {400, 400}));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;

  click(canvas, kCell01);
  EXPECT_EQ(env.service().selectedRow(), 0);
  EXPECT_EQ(env.service().selectedCol(), 1);
  EXPECT_EQ(messageOf(canvas), QString::fromUtf8("הקלק \"הוסף תמונות\" בסרגל העליון"));
  click(canvas, kCell00);
  EXPECT_TRUE(messageOf(canvas).startsWith(QString::fromUtf8("קליק ימני לאפשרויות")));

  doubleClick(canvas, kCell11);
  EXPECT_EQ(canvas.editingCell(), (CollageCell{1, 1}));
  EXPECT_TRUE(env.service().editingActive());
  doubleClick(canvas, kCell00);  // another cell takes over
  EXPECT_EQ(canvas.editingCell(), (CollageCell{0, 0}));
  EXPECT_EQ(env.service().selectedRow(), 0);
  doubleClick(canvas, kCell00);
  EXPECT_FALSE(canvas.editingCell());
  EXPECT_FALSE(env.service().editingActive());

  doubleClick(canvas, kCell00);
  click(canvas, canvas.hudAreas({0, 0}).done.center());
  EXPECT_FALSE(canvas.editingCell());
  EXPECT_FALSE(env.service().editingActive());
}

// In a cell narrower than its edit bar (2 × 4 on a 10 × 15 magnet: cells
// about 95 wide, as at the start-up window size) the bar stays on the page,
// and a press on it goes to the cell being edited, not to the cell under it.
TEST(CollageCanvas, TheEditBarOfANarrowCellStaysOnThePageAndAnswersWhereItIsDrawn) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Hebrew");
    CanvasEnv env(2, 4, 10, 15);  // in Hebrew
    AppLocale::setEnglish(english);
    env.place(0, 0, env.solid("a", {400, 600}));
    CollageCanvas canvas(env.service());
    canvas.setLayoutDirection(AppLocale::direction());
    canvas.resize(416, 616);
    canvas.show();
    testutil::pump(0);
    const QRectF cell = CollageGeometry(env.project(), *canvas.canvasSize()).cellRect(0, 0);
    doubleClick(canvas, cell.center());
    ASSERT_EQ(canvas.editingCell(), (CollageCell{0, 0}));
    testutil::saveScreenshot(&canvas, english ? "collage_canvas_narrow_bar_en" : "collage_canvas_narrow_bar_he");

    const CollageCanvas::HudAreas hud = canvas.hudAreas({0, 0});
    ASSERT_GT(hud.bar.width(), cell.width());
    EXPECT_TRUE(QRectF(QPointF(0, 0), *canvas.canvasSize()).contains(hud.bar)) << hud.bar.left();
    EXPECT_TRUE(hud.bar.contains(hud.done));
    // Each end lies over the next cell in one of the languages: "Done" in English, the framing in Hebrew.
    click(canvas, {english ? hud.bar.left() + 3 : hud.bar.right() - 3, hud.bar.center().y()});
    EXPECT_EQ(canvas.editingCell(), (CollageCell{0, 0}));
    EXPECT_EQ(env.service().selectedCol(), 0);

    click(canvas, hud.done.center());
    EXPECT_FALSE(canvas.editingCell());
    EXPECT_FALSE(env.service().editingActive());

    // A caption just above the bar of a cell below: its free margin reaches
    // over the bar's top half, which still answers as the bar.
    doubleClick(canvas, CollageGeometry(env.project(), *canvas.canvasSize()).cellRect(1, 0).center());
    ASSERT_EQ(canvas.editingCell(), (CollageCell{1, 0}));
    const CollageCanvas::HudAreas lower = canvas.hudAreas({1, 0});
    env.service().addTextItem(QStringLiteral("כיתוב"));
    env.service().setSelectedText(std::nullopt);
    const QSizeF page = *canvas.canvasSize();
    const auto caption = [&] { return env.project().textItems.front(); };
    const double raise = (lower.bar.top() - 2 - canvas.captionAreas(caption()).box.bottom()) / page.height();
    env.service().updateTextItem(caption().copyWith({.cx = lower.done.center().x() / page.width(), .cy = caption().cy + raise}));
    const CollageTextItem placed = caption();
    const QPointF topHalf(lower.done.center().x(), lower.done.top() + lower.done.height() / 4);
    ASSERT_TRUE(canvas.captionAreas(placed).area.contains(topHalf));
    ASSERT_LT(canvas.captionAreas(placed).box.bottom(), lower.bar.top());
    testutil::saveScreenshot(&canvas, english ? "collage_canvas_bar_under_caption_en" : "collage_canvas_bar_under_caption_he");
    click(canvas, topHalf);
    EXPECT_FALSE(canvas.editingCell());
    EXPECT_FALSE(env.service().editingActive());
    EXPECT_FALSE(env.service().selectedTextId()) << "the caption under the bar is not selected";
    EXPECT_EQ(caption(), placed);
  }
  AppLocale::setEnglish(false);
}

TEST(CollageCanvas, TheSelectedCellIsOutlinedInThePrimaryColour) {
  CanvasEnv env;
  env.place(0, 0, env.solid("a", {400, 400}, Qt::white));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  const QColor primary = AppTheme::of(&canvas).colors.primary;
  // Just inside the left edge of cells (0, 0) and (0, 1), half-way down; the widget adds 8.
  const auto edgeOf = [&](double left) { return canvas.grab().toImage().pixelColor(QPoint(int(8 + left + 1), 111)); };
  const auto isPrimary = [&](QColor c) {
    return std::abs(c.red() - primary.red()) < 40 && std::abs(c.green() - primary.green()) < 40 &&
           std::abs(c.blue() - primary.blue()) < 40;
  };
  EXPECT_FALSE(isPrimary(edgeOf(8)));
  click(canvas, kCell00);
  EXPECT_TRUE(isPrimary(edgeOf(8)));
  EXPECT_FALSE(isPrimary(edgeOf(202)));
  click(canvas, kCell01);  // an empty cell is marked too
  EXPECT_FALSE(isPrimary(edgeOf(8)));
  EXPECT_TRUE(isPrimary(edgeOf(202)));
}

TEST(CollageCanvas, PointerPositionsFollowTheWorkspaceZoomAndTheEditBarShowsTheFraming) {
  CanvasEnv env;
  env.place(0, 1, env.solid("a", {400, 400}));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  canvas.setZoom(0.5);
  // The canvas centre (200, 200) stays at the widget's centre (208, 208); cell (0, 1) is at (297, 103).
  const QPointF widgetPoint(208 + 0.5 * 97, 208 - 0.5 * 97);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
    QMouseEvent event(type, widgetPoint, canvas.mapToGlobal(widgetPoint), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
  }
  EXPECT_EQ(canvas.editingCell(), (CollageCell{0, 1}));
  env.service().updatePhotoTransform(0, 1, {.rotation = 10.6, .scale = 1.239});
  EXPECT_EQ(canvas.hudText({0, 1}), QString::fromUtf8("123% • ") + loc::leftToRight(QString::fromUtf8("11°")));
  EXPECT_EQ(canvas.hudText({1, 1}), QString::fromUtf8("100% • ") + loc::leftToRight(QString::fromUtf8("0°")));
}

// A turn to the left reads "-38°" in either language, never "38°-": the
// edit bar's text laid out in the canvas's direction, as it is drawn.
TEST(CollageCanvas, TheEditBarShowsATurnsSignBeforeItsDigits) {
  CanvasEnv env;
  env.place(0, 1, env.solid("a", {400, 400}));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  // The centre x of the letter at `at` of `text` laid out as one line.
  const auto centreOf = [&](const QString& text, Qt::LayoutDirection direction, qsizetype at) {
    QTextLayout layout(text, canvas.font());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    double left = INFINITY, right = -INFINITY;
    for (const QGlyphRun& run : line.glyphRuns(int(at), 1))
      for (const QPointF& p : run.positions()) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
      }
    return (left + right) / 2;
  };
  for (const double turn : {-38.2, 38.0, -0.4}) {
    env.service().updatePhotoTransform(0, 1, {.rotation = turn, .scale = 1.0});
    const QString text = canvas.hudText({0, 1});
    const QString turned = QString::number(std::lround(turn)) + QStringLiteral("°");
    const qsizetype at = text.lastIndexOf(turned);
    ASSERT_GT(at, 0) << text.toStdString();
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
      SCOPED_TRACE(text.toStdString() + (direction == Qt::RightToLeft ? ", right to left" : ", left to right"));
      // Each letter of the turn left of the next.
      for (qsizetype i = at; i + 1 < at + turned.size(); ++i)
        EXPECT_LT(centreOf(text, direction, i), centreOf(text, direction, i + 1)) << text.mid(i, 2).toStdString();
    }
  }
}

TEST(CollageCanvas, OnlyTheEditingCellTakesWheelAndDrag) {
  CanvasEnv env;
  env.place(0, 0, env.solid("a", {400, 400}));
  env.place(0, 1, env.solid("b", {400, 400}));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  const auto photo = [&](int col) { return *env.service().getPhotoAt(0, col); };

  // A notch away from the operator scrolls up: dy = −100 zooms in.
  wheel(canvas, kCell00, {0, 120}, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(photo(0).scale, 1.0);

  doubleClick(canvas, kCell00);
  wheel(canvas, kCell00, {0, 120}, Qt::ControlModifier);
  EXPECT_NEAR(photo(0).scale, std::exp(0.15), 1e-9);
  wheel(canvas, kCell00, {0, -120}, Qt::ShiftModifier);
  EXPECT_NEAR(photo(0).rotation, -10, 1e-9);
  wheel(canvas, kCell01, {0, 120}, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(photo(1).scale, 1.0);

  const QPointF before = photo(0).offset;
  for (const auto& [button, modifiers] : {std::pair{Qt::RightButton, Qt::KeyboardModifiers()},
                                          std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                          std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    press(canvas, kCell00, button, modifiers);
    move(canvas, kCell00 + QPointF(10, 5), button);
    release(canvas, kCell00 + QPointF(10, 5), button);
    EXPECT_EQ(photo(0).offset, before);
  }
  press(canvas, kCell00);
  move(canvas, kCell00 + QPointF(10, 5));
  move(canvas, kCell00 + QPointF(15, 5));
  release(canvas, kCell00 + QPointF(15, 5));
  EXPECT_EQ(photo(0).offset, before + QPointF(15, 5));

  press(canvas, kCell01);
  move(canvas, kCell01 + QPointF(10, 5));
  release(canvas, kCell01 + QPointF(10, 5));
  EXPECT_EQ(photo(1).offset, QPointF());
}

TEST(CollageCanvas, APinchZoomsTheEditingCellFromItsStartAtTheStartOffset) {
  CanvasEnv env;
  env.place(0, 0, env.solid("a", {400, 400}));
  env.place(0, 1, env.solid("b", {400, 400}));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  const auto pinch = [&](QPointF at, Qt::NativeGestureType type, double value) {
    const QPointF local = canvas.fromCanvas(at);
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, local, local,
                              canvas.mapToGlobal(local), value, QPointF());
    QApplication::sendEvent(&canvas, &event);
  };
  doubleClick(canvas, kCell00);
  env.service().updatePhotoTransform(0, 0, {.offset = QPointF(4, 2), .scale = 2});
  pinch(kCell00, Qt::BeginNativeGesture, 0);
  pinch(kCell00, Qt::ZoomNativeGesture, 0.5);
  pinch(kCell00, Qt::ZoomNativeGesture, 0.2);
  pinch(kCell00, Qt::EndNativeGesture, 0);
  EXPECT_NEAR(env.service().getPhotoAt(0, 0)->scale, 2 * 1.5 * 1.2, 1e-9);
  EXPECT_EQ(env.service().getPhotoAt(0, 0)->offset, QPointF(4, 2));

  pinch(kCell01, Qt::BeginNativeGesture, 0);
  pinch(kCell01, Qt::ZoomNativeGesture, 0.5);
  EXPECT_DOUBLE_EQ(env.service().getPhotoAt(0, 1)->scale, 1.0);
}

TEST(CollageCanvas, APhotoNotBeingEditedShowsAsTheExportDrawsIt) {
  // Panned two cell widths out of its cell while edited and then left, or
  // stored that way from outside the canvas: the export keeps the cell covered.
  const QColor red(200, 40, 40);
  const auto isRed = [&](QColor c) {
    return std::abs(c.red() - red.red()) < 12 && std::abs(c.green() - red.green()) < 12 &&
           std::abs(c.blue() - red.blue()) < 12;
  };
  for (const bool panned : {true, false}) {
    SCOPED_TRACE(panned ? "panned in edit mode" : "stored as given");
    CanvasEnv env;
    env.place(0, 0, env.solid("a", {400, 400}, red));
    Shown shown(env);
    CollageCanvas& canvas = shown.canvas;
    const auto shownAt = [&](QPointF at) {
      return canvas.grab().toImage().pixelColor(canvas.fromCanvas(at).toPoint());
    };
    ASSERT_TRUE(testutil::waitUntil([&] { return isRed(shownAt(kCell00)); })) << "the picture loads";

    if (panned) {
      doubleClick(canvas, kCell00);
      press(canvas, kCell00);
      move(canvas, kCell00 + QPointF(190, 0));
      move(canvas, kCell00 + QPointF(380, 0));
      release(canvas, kCell00 + QPointF(380, 0));
      ASSERT_EQ(env.service().getPhotoAt(0, 0)->offset, QPointF(380, 0)) << "free while edited";
      click(canvas, canvas.hudAreas({0, 0}).done.center());
      ASSERT_FALSE(canvas.editingCell());
      // Stored as the export draws it.
      const CollagePhotoItem left = *env.service().getPhotoAt(0, 0);
      const QSizeF cell = CollageGeometry(env.project(), *canvas.canvasSize()).cellRect(0, 0).size();
      const CollageCoverRule::Pose pose = CollageCoverRule::apply(cell, left.pixelSize(), 0, 1, QPointF(380, 0));
      EXPECT_EQ(left.offset, pose.offset);
      EXPECT_EQ(left.scale, pose.scale);
    } else {
      CollageProject p = env.project();
      p.photoItems[0] = p.photoItems[0].copyWith({.offset = QPointF(380, 0)});
      env.service().updateProject(p);
    }

    const QString out = env.path("out.png");
    collagetest::ScopedSaveDialog dialog(out);
    ASSERT_TRUE(await(env.service().exportToPng(400, 400)).isSuccess());
    const QImage png(out);
    const QPointF centre = CollageGeometry(env.project(), QSizeF(png.size())).cellRect(0, 0).center();
    const QColor exported = png.pixelColor(centre.toPoint());
    EXPECT_TRUE(isRed(exported)) << exported.name().toStdString();
    const QColor onCanvas = shownAt(kCell00);
    EXPECT_TRUE(isRed(onCanvas)) << onCanvas.name().toStdString();
  }
}

TEST(CollageCanvas, DraggingAColumnHandleMovesOnlyThatDivider) {
  CanvasEnv env;
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  // The column boundary's handle is centred at x = 8 + 190 + 4 = 202 − 2 … its strip [196, 208).
  press(canvas, {202, 100});
  move(canvas, {221, 100});
  move(canvas, {240, 100});  // 38 of 380 units: a tenth
  release(canvas, {240, 100});
  EXPECT_NEAR(env.project().colFractions[0], 0.6, 1e-9);
  EXPECT_NEAR(env.project().colFractions[1], 0.4, 1e-9);
  EXPECT_EQ(env.project().rowFractions, (QList<double>{0.5, 0.5}));
}

TEST(CollageCanvas, ARowBoundaryInsideAMergedCellIsNoHandle) {
  // "Large on the left, strip on the right": column 0 is one cell through all three rows.
  CanvasEnv env(3, 2);
  env.service().applyLayout(3, 2, std::nullopt, QList<double>{0.62, 0.38}, {{0, 0, 3, 1}});
  env.place(0, 0, env.solid("large", {400, 400}));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  const QList<double> rows = env.project().rowFractions;
  // Rows of (384 − 8) / 3: the first boundary at y = 8 + 125.33 + 2.
  const double boundary = 8 + 376.0 / 3 + 2;

  // In the large cell: a drag there is no divider drag, and a tap selects the cell.
  press(canvas, {100, boundary});
  move(canvas, {100, boundary + 20});
  move(canvas, {100, boundary + 40});
  release(canvas, {100, boundary + 40});
  EXPECT_EQ(env.project().rowFractions, rows);
  click(canvas, {100, boundary});
  EXPECT_EQ(env.service().selectedRow(), 0);
  EXPECT_EQ(env.service().selectedCol(), 0);

  // In the strip on the right the same boundary still moves.
  press(canvas, {330, boundary});
  move(canvas, {330, boundary + 37.6});
  release(canvas, {330, boundary + 37.6});
  EXPECT_NEAR(env.project().rowFractions[0], 1.0 / 3 + 0.1, 1e-9);
}

TEST(CollageCanvas, CaptionsMoveWithinTheCanvasAndResizeWithinLimits) {
  CanvasEnv env;
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  const QString id = env.service().addTextItem(QStringLiteral("שלום"));
  const auto caption = [&] { return env.project().textItems.front(); };

  const QPointF centre = canvas.captionAreas(caption()).area.center();
  press(canvas, centre);
  move(canvas, centre + QPointF(40, -20));
  EXPECT_NEAR(caption().cx, 0.6, 1e-9);
  EXPECT_NEAR(caption().cy, 0.45, 1e-9);
  move(canvas, centre + QPointF(4000, -4000));
  EXPECT_DOUBLE_EQ(caption().cx, 1.0);
  EXPECT_DOUBLE_EQ(caption().cy, 0.0);
  release(canvas, centre + QPointF(4000, -4000));

  env.service().updateTextItem(caption().copyWith({.cx = 0.5, .cy = 0.5}));
  const QPointF handle = canvas.captionAreas(caption()).resizeHandle.center();
  press(canvas, handle);
  move(canvas, handle + QPointF(0, 20));
  EXPECT_NEAR(caption().fontSizeFrac, 0.13, 1e-9);
  move(canvas, handle + QPointF(300, 20));  // sideways: nothing
  EXPECT_NEAR(caption().fontSizeFrac, 0.13, 1e-9);
  move(canvas, handle + QPointF(300, 4000));
  EXPECT_DOUBLE_EQ(caption().fontSizeFrac, 0.6);
  move(canvas, handle + QPointF(300, -4000));
  EXPECT_DOUBLE_EQ(caption().fontSizeFrac, 0.02);

  // While the resize runs, a press on another caption selects nothing.
  const QString other = env.service().addTextItem(QStringLiteral("עוד"));
  env.service().setSelectedText(id);
  for (const CollageTextItem& item : env.project().textItems) {
    if (item.id == other) env.service().updateTextItem(item.copyWith({.cx = 0.2, .cy = 0.2}));
  }
  press(canvas, canvas.captionAreas(env.project().textItems.back()).box.center());
  EXPECT_EQ(env.service().selectedTextId(), id);
  release(canvas, handle);

  click(canvas, canvas.captionAreas(caption()).deleteButton.center());
  ASSERT_EQ(env.project().textItems.size(), 1);
  EXPECT_EQ(env.project().textItems.front().id, other);
}

// The lines of dark ink of `picture` (its area in `image`) between heights
// `top` and `bottom` (fractions of it): for each band of rows with ink, where
// that ink begins and ends across, from the picture's middle, in picture heights.
QList<std::pair<double, double>> inkLines(const QImage& image, QRectF picture, double top, double bottom) {
  const int x0 = int(std::ceil(picture.left() + 0.04 * picture.width()));
  const int x1 = int(picture.right() - 0.04 * picture.width());
  const auto across = [&](int x) { return (x - picture.center().x()) / picture.height(); };
  QList<std::pair<double, double>> lines;
  bool inLine = false;
  for (int y = int(picture.top() + top * picture.height()); y < int(picture.top() + bottom * picture.height()); ++y) {
    int left = -1, right = -1;
    for (int x = x0; x < x1; ++x) {
      if (qGray(image.pixel(x, y)) >= 128) continue;
      if (left < 0) left = x;
      right = x + 1;
    }
    if (left < 0) {
      inLine = false;
      continue;
    }
    if (!inLine) lines.append({across(left), across(right)});
    lines.last() = {std::min(lines.last().first, across(left)), std::max(lines.last().second, across(right))};
    inLine = true;
  }
  return lines;
}

// A caption that wraps keeps the canvas's line breaks in the exported PNG,
// at either weight: its lines hold the same words, so their ink begins and
// ends at the same places across the picture.
TEST(CollageCanvas, AWrappedCaptionBreaksInThePngWhereItDoesOnTheCanvas) {
  // Three lines of a mixed text, at a size where letters measured for the
  // canvas come out wider than for the file, bold ones by a word on a line.
  const QString text = QStringLiteral("מבצע קיץ (Summer Sale) – 50% הנחה על מגנטים 10×15");
  const struct {
    const char* name;
    bool bold;
  } cases[] = {{"regular", false}, {"bold", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasEnv env(1, 1, 10, 15);
    env.place(0, 0, env.solid("white", {400, 600}, Qt::white));
    CollageCanvas canvas(env.service());
    canvas.resize(416, 616);
    canvas.show();
    env.service().addTextItem(text);
    env.service().setSelectedText(std::nullopt);
    env.service().updateTextItem(
        env.project().textItems.front().copyWith({.fontSizeFrac = 0.065, .colorValue = 0xFF000000u, .bold = c.bold}));
    testutil::pump(0);
    const QSizeF page = *canvas.canvasSize();
    const QRectF box = canvas.captionAreas(env.project().textItems.front()).box;
    const double top = box.top() / page.height() - 0.1, bottom = box.bottom() / page.height() + 0.1;

    const QImage shown = canvas.grab().toImage();
    const QString out = env.path("caption.png");
    collagetest::ScopedSaveDialog dialog(out);
    ASSERT_TRUE(await(env.service().exportToPng(1181, 1772)).isSuccess());
    collagetest::keepForViewing(out, QStringLiteral("collage_caption_breaks_%1").arg(QLatin1String(c.name)));
    const QImage png = QImage(out).convertToFormat(QImage::Format_RGB32);

    const auto onCanvas = inkLines(shown, QRectF(canvas.fromCanvas({0, 0}), canvas.fromCanvas({page.width(), page.height()})), top, bottom);
    const auto inFile = inkLines(png, QRectF(QPointF(0, 0), QSizeF(png.size())), top, bottom);
    ASSERT_EQ(inFile.size(), onCanvas.size());
    ASSERT_EQ(onCanvas.size(), 3);
    for (qsizetype i = 0; i < onCanvas.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(inFile[i].first, onCanvas[i].first, 0.006);
      EXPECT_NEAR(inFile[i].second, onCanvas[i].second, 0.006);
    }
  }
}

TEST(CollageCanvas, CellMenuDeletesAPhotoAndOffersNoDeleteOnAnEmptyCell) {
  CanvasEnv env;
  env.place(0, 0, env.solid("a", {400, 400}));
  Shown shown(env);
  CollageCanvas& canvas = shown.canvas;
  const auto openMenu = [&](QPointF at) {
    const QPoint local = canvas.fromCanvas(at).toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, canvas.mapToGlobal(local));
    QApplication::sendEvent(&canvas, &event);
    return canvas.findChild<QMenu*>(QStringLiteral("collageCellMenu"));
  };
  const auto action = [](QMenu* menu, const QString& value) {
    for (QAction* a : menu->actions()) {
      if (a->data().toString() == value) return a;
    }
    return static_cast<QAction*>(nullptr);
  };

  QMenu* menu = openMenu(kCell11);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(action(menu, "replace")->isEnabled());
  EXPECT_FALSE(action(menu, "delete")->isEnabled());
  menu->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  menu = openMenu(kCell00);
  ASSERT_NE(menu, nullptr);
  action(menu, "delete")->trigger();
  EXPECT_FALSE(env.service().hasPhotoAt(0, 0));
  EXPECT_EQ(messageOf(canvas), QString::fromUtf8("התמונה נמחקה"));
  menu->close();
}

}  // namespace
