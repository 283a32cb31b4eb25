/*
 * Makes the input files, templates and elements of the canvas tests, and runs a canvas against a
 * real designer service. The bench closes a loop: the canvas's signals change the service, and
 * each change notification copies project, grid, zoom and offset back into the canvas. The mouse
 * helpers deliver their events directly, so a test can read the service's state as soon as they
 * return. The image helpers compare colours with a tolerance, because smoothed edges rarely hit an
 * exact value.
 */
#include "tests/design_canvas/canvas_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

#include "app/core/services/file_bytes.h"
#include "tests/support/test_util.h"

namespace canvastest {

// Makes missing folders first and returns the path, so that a call can stand where a path is
// wanted.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  writeFileBytes(path, bytes);
  return path;
}

QString writePng(const QString& path, QSize size, QRgb color, std::optional<QRgb> right) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  if (right) {
    QPainter p(&image);
    // The right half takes the odd column: a width of 5 gives 2 columns on the left and 3 on the
    // right.
    p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), QColor::fromRgba(*right));
  }
  QDir().mkpath(QFileInfo(path).path());
  image.save(path, "PNG");
  return path;
}

QString writeSvg(const QString& path, int w, int h) {
  // The markers stand for width, height and half the width, and one that occurs several times is
  // replaced everywhere. Half is kept as a fraction, so a width of 5 splits at 2.5.
  return writeFile(path, QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 %1 %2'>"
                                        "<rect x='0' y='0' width='%3' height='%2' fill='#ff0000'/>"
                                        "<rect x='%3' y='0' width='%3' height='%2' fill='#0000ff'/></svg>")
                             .arg(w)
                             .arg(h)
                             .arg(w / 2.0)
                             .toUtf8());
}

FrameTemplate plainTemplate(const QString& id, QSizeF size) {
  FrameTemplate t;
  t.id = id;
  t.name = id;
  t.size = size;
  t.backgroundColor = kWhite;
  return t;
}

DesignerElement shape(const QString& id, QRectF box, QRgb color, int z) {
  DesignerElement e;
  e.id = id;
  e.type = DesignerElementType::shape;
  e.position = box.topLeft();
  e.size = box.size();
  e.color = color;
  e.zIndex = z;
  return e;
}

// The size is set afterwards by a copy; {0, 0} leaves the box to be measured from the words. The
// red outline shows only once a test gives it a width above zero.
DesignerElement text(const QString& id, QPointF at, const QString& words, QSizeF size, std::optional<double> fontSize) {
  ElementTextStyle style;
  style.fontSize = fontSize;
  style.color = 0xFF000000;
  DesignerElement e = DesignerElement::textElement(id, at, words, style, 0, kRed, 0);
  return e.copyWith({.size = size});
}

// Alpha counts as well, so transparent black is not near opaque black.
bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

std::pair<int, int> edgeInkWidths(const QImage& image, QRect area, QRgb background) {
  // Keeps every pixel read inside the image. If nothing is left, the loop does not run and the
  // result is {0, 0}.
  area &= image.rect();
  QList<std::pair<int, int>> runs;  // first and last column of each run
  for (int x = area.left(); x <= area.right(); ++x) {
    bool ink = false;
    // One pixel makes a column ink, so the search down the column stops there. The wide tolerance
    // leaves out the faint pixels of smoothed edges.
    for (int y = area.top(); y <= area.bottom() && !ink; ++y) ink = !near(image.pixel(x, y), background, 128);
    if (!ink) continue;
    // A column next to the last run extends it, and a gap starts a new one. Ink in columns 3, 4, 5
    // and 9 gives the runs 3 to 5 and 9 to 9, so the widths 3 and 1.
    if (!runs.isEmpty() && runs.last().second == x - 1) {
      runs.last().second = x;
    } else {
      runs.append({x, x});
    }
  }
  if (runs.isEmpty()) return {0, 0};
  return {runs.first().second - runs.first().first + 1, runs.last().second - runs.last().first + 1};
}

const QList<ExclaimedText>& exclaimedTexts() {
  static const QList<ExclaimedText> texts{{QStringLiteral("מבצע 50% הנחה!"), true},
                                          {QStringLiteral("Happy Birthday!"), false}};
  return texts;
}

Bench::Bench(const FrameTemplate& frameTemplate, QSize size) {
  DesignCanvas* c = canvas.get();
  c->setClock(clock);
  QObject::connect(c, &DesignCanvas::elementSelected, &service,
                   [this](const std::optional<QString>& id) { service.selectElement(id); });
  QObject::connect(c, &DesignCanvas::elementUpdated, &service,
                   [this](const DesignerElement& e) { service.updateElement(e); });
  QObject::connect(c, &DesignCanvas::elementMoved, &service,
                   [this](const QString& id, QPointF p) { service.moveElement(id, p); });
  QObject::connect(c, &DesignCanvas::elementDeleted, &service,
                   [this](const QString& id) { service.deleteElement(id); });
  QObject::connect(c, &DesignCanvas::zoomChanged, &service, [this](double z) { service.setCanvasZoom(z); });
  QObject::connect(c, &DesignCanvas::offsetChanged, &service, [this](QPointF p) { service.setCanvasOffset(p); });
  QObject::connect(c, &DesignCanvas::assetDropped, &service,
                   [this](const ElementAsset& a, QPointF p) { dropped = std::make_pair(a, p); });
  // Connected before the project is created, so that the creation itself brings the project to the
  // canvas.
  QObject::connect(&service, &FrameDesignerService::changed, c, [this] { sync(); });
  service.createNewProject(frameTemplate);
  // Sized before it is shown, so that the first fit already sees the wanted size.
  c->resize(size);
  c->show();
}

void Bench::sync() {
  if (!service.currentProject()) return;
  canvas->setProject(*service.currentProject());
  canvas->setShowGrid(service.showGrid());
  canvas->setCanvasZoom(service.canvasZoom());
  canvas->setCanvasOffset(service.canvasOffset());
}

// The ids given to the element builders are lost here, so tests must use the ones returned.
// `selected` must be a valid index into `elements`.
QStringList Bench::setElements(const QList<DesignerElement>& elements, std::optional<int> selected) {
  // The service makes every element itself: add a text, then replace it by the
  // element wanted under the id the service gave.
  QStringList ids;
  for (const DesignerElement& wanted : elements) {
    service.addTextElement(QString(), {}, kWhite, std::nullopt, 0);
    DesignerElement e = wanted;
    // The service appends, so the text just added is the last element.
    e.id = project().elements.last().id;
    e.isSelected = false;
    service.updateElement(e);
    ids << e.id;
  }
  service.selectElement(selected ? std::optional<QString>(ids[*selected]) : std::nullopt);
  return ids;
}

void Bench::settle(double zoom, QPointF offset) {
  // Needs a template whose fit differs from zoom 1, since a fit of exactly 1 cannot be told from
  // none.
  testutil::waitUntil([&] { return !canvas->isInputSuppressed() && service.canvasZoom() != 1; });
  testutil::pump(1);
  service.setCanvasZoom(zoom);
  service.setCanvasOffset(offset);
}

namespace {
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}
}  // namespace

// Only the pressed button is reported as held, also when another one went down before it.
void Bench::press(QPointF at, Qt::MouseButton button) {
  send(canvas.get(), QEvent::MouseButtonPress, at, button, button);
}
void Bench::move(QPointF to, Qt::MouseButtons held) { send(canvas.get(), QEvent::MouseMove, to, Qt::NoButton, held); }
void Bench::release(QPointF at, Qt::MouseButton button) {
  send(canvas.get(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}
// The clock does not move here, so two taps in a row are 0 ms apart unless the test advances it.
void Bench::tap(QPointF at) {
  press(at);
  release(at);
}

}  // namespace canvastest
