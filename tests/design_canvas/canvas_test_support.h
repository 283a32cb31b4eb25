// Fixtures of the design canvas suite: small picture and SVG files, element
// builders, and a canvas wired to a designer service the way the page wires it.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>

#include "app/core/services/preferences_store.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "tests/support/manual_clock.h"

namespace canvastest {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A PNG of `size` in one colour, or with its left half `color` and right half `right`.
QString writePng(const QString& path, QSize size, QRgb color, std::optional<QRgb> right = std::nullopt);
// An SVG with viewBox 0 0 w h: a red left half and a blue right half.
QString writeSvg(const QString& path, int w, int h);
QString writeFile(const QString& path, const QByteArray& bytes);

// A template of `size` with a white background and nothing else.
FrameTemplate plainTemplate(const QString& id, QSizeF size);

DesignerElement shape(const QString& id, QRectF box, QRgb color, int z = 0);
DesignerElement text(const QString& id, QPointF at, const QString& words, QSizeF size = {0, 0},
                     std::optional<double> fontSize = 80);

// Whether two colours differ by at most `tolerance` in each channel.
bool near(QRgb a, QRgb b, int tolerance = 8);

// The widths of the first and the last run of columns of `area` holding
// pixels unlike `background`: the ink at the left and at the right end of a text.
std::pair<int, int> edgeInkWidths(const QImage& image, QRect area, QRgb background);

// Mixed texts whose "!" stands at their end: its left for the Hebrew one, its right for the English one.
struct ExclaimedText {
  QString words;
  bool rightToLeft;
};
const QList<ExclaimedText>& exclaimedTexts();

// A shown canvas of 800 x 600 whose signals drive a FrameDesignerService and
// whose parameters follow its notifications; time moves with `clock`.
struct Bench {
  explicit Bench(const FrameTemplate& frameTemplate, QSize size = {800, 600});

  // Puts these elements (kinds, boxes, styles) into the open project under ids
  // the service gives, which come back in order; `selected` is an index.
  QStringList setElements(const QList<DesignerElement>& elements, std::optional<int> selected = std::nullopt);
  // Waits for the fit and the end of the input suppression, then sets zoom and offset.
  void settle(double zoom, QPointF offset);
  const DesignProject& project() const { return *service.currentProject(); }
  DesignerElement element(const QString& id) const { return *project().findElement(id); }

  // Mouse events in canvas pixels.
  void press(QPointF at, Qt::MouseButton button = Qt::LeftButton);
  void move(QPointF to, Qt::MouseButtons held = Qt::LeftButton);
  void release(QPointF at, Qt::MouseButton button = Qt::LeftButton);
  void tap(QPointF at);

  QTemporaryDir dir;
  PreferencesStore store{dir.filePath("preferences.json")};
  FrameDesignerService service{&store, dir.path()};
  std::unique_ptr<DesignCanvas> canvas = std::make_unique<DesignCanvas>();
  std::shared_ptr<testutil::ManualClock> clock = std::make_shared<testutil::ManualClock>();
  std::optional<std::pair<ElementAsset, QPointF>> dropped;
  int textEdits = 0;

 private:
  void sync();
};

}  // namespace canvastest
