/*
 * Records text painted with QPainter instead of rasterising it. A painter opened on the device
 * gets its one engine, which follows the painter's transform and turns each text item into a run
 * in device units, while pixmaps, paths and polygons are dropped. The position queries read those
 * runs, so the painting has to come first. Nothing clears the runs, so they add up over successive
 * painters on one device.
 */
#include "tests/support/drawn_text.h"

#include <QPaintEngine>
#include <QTextItem>
#include <QTransform>
#include <algorithm>

const QList<testutil::MixedText>& testutil::mixedTexts() {
  static const QList<MixedText> texts{
      {QStringLiteral("Tel Aviv תל אביב 03-1234567"), QStringLiteral("Tת4")},
      {QStringLiteral("מגנט 2026 Sale 50%!"), QStringLiteral("מS5")},
      {QStringLiteral("Sale 50% מבצע (03-1234567)"), QStringLiteral("Sמ4")},
      // Each line runs in its own direction, whatever the other line's is; a
      // line without a letter as the fields show it under either language.
      {QStringLiteral("Order #4521 (קבלה) – 3 pcs\nטל׳ 050-1234567 [VIP]"), QStringLiteral("טV7")},
      {QStringLiteral("שלום לכולם\nSale 50% מבצע (03-1234567)"), QStringLiteral("Sצ4")},
      {QStringLiteral("מספר הטלפון\n(03) 1234567"), QStringLiteral("07")},
  };
  return texts;
}

// Takes every feature itself, so the painter hands it text items and the
// transform rather than paths.
class DrawnText::Engine : public QPaintEngine {
 public:
  Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  // Lines and polygons are no text; the base class's own forms call each other.
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QPointF left = transform_.map(p);
    const QPointF right = transform_.map(p + QPointF(item.width(), 0));
    // Both ends of the baseline are mapped, so scaling counts in the width, and a mirroring
    // transform, which swaps the ends, still gives the smaller x as left.
    runs.append({item.text(), std::min(left.x(), right.x()), std::abs(right.x() - left.x()),
                 bool(item.renderFlags() & QTextItem::RightToLeft)});
  }
  Type type() const override { return QPaintEngine::User; }

  QList<Run> runs;

 private:
  QTransform transform_;
};

DrawnText::DrawnText(QSize size) : size_(size), engine_(std::make_unique<Engine>()) {}

// Defined here, where Engine is complete, as the unique_ptr needs that to delete it.
DrawnText::~DrawnText() = default;

QPaintEngine* DrawnText::paintEngine() const { return engine_.get(); }

const QList<DrawnText::Run>& DrawnText::runs() const { return engine_->runs; }

std::optional<double> DrawnText::x(QChar letter) const {
  for (const Run& run : engine_->runs) {
    const qsizetype at = run.text.indexOf(letter);
    if (at < 0) continue;
    // Letters are taken as equally wide, so this is an estimate: 'b' in "abcd" has the share 1.5 /
    // 4 = 0.375, which in a run at 10 of width 100 lies at 47.5, or at 72.5 when the run goes
    // right to left.
    const double share = (double(at) + 0.5) / double(run.text.size());
    return run.left + run.width * (run.rightToLeft ? 1 - share : share);
  }
  return std::nullopt;
}

QString DrawnText::leftToRight(const QString& letters) const {
  QList<std::pair<double, QChar>> placed;
  // A letter that was not drawn counts as -1, so it sorts before those at zero or beyond.
  for (QChar letter : letters) placed.append({x(letter).value_or(-1), letter});
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QString out;
  for (const auto& [x, letter] : placed) out += letter;
  return out;
}

int DrawnText::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      return size_.width();
    case PdmHeight:
      return size_.height();
    case PdmWidthMM:
      // 25.4 mm an inch at 96 dpi, in whole numbers: 4000 pixels give 1058 mm.
      return size_.width() * 254 / 960;
    case PdmHeightMM:
      return size_.height() * 254 / 960;
    case PdmNumColors:
      return INT_MAX;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return 96;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(devicePixelRatioFScale());
  }
  return 0;
}
