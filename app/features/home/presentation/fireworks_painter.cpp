#include "app/features/home/presentation/fireworks_painter.h"

#include <QEasingCurve>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr QRgb kPalette[] = {0xFFFFD700, 0xFFFF4D6D, 0xFF4CC9F0, 0xFF80FFDB,
                             0xFFFFE29A, 0xFFFF9E00, 0xFF7CFC00, 0xFFF5F5F5};

// Values straight from the engine's output, whose sequence the C++ standard
// fixes; the standard distributions may differ between library versions.
class Draws {
 public:
  explicit Draws(unsigned seed) : engine_(seed) {}
  double nextReal() { return double(engine_()) / 4294967296.0; }  // [0, 1)
  int nextInt(int below) { return int(engine_() % std::uint32_t(below)); }

 private:
  std::mt19937 engine_;
};

double easeOut(double p) {
  if (p <= 0.0 || p >= 1.0) return p;
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
  }();
  return curve.valueForProgress(p);
}

int alpha(double a) { return int(std::lround(std::clamp(a, 0.0, 1.0) * 255.0)); }

// A disc of `radius` at `discAlpha` over a halo at `glowAlpha` out to
// `glowRadius` that fades to nothing at `outer`, in one colour, worked out
// pixel by pixel. Filled with a painter, each of these small round shapes is
// cut into enough spans for Qt to split it over its shared worker threads and
// wait for them: on a busy machine the window then waits its turn for each.
QImage sprite(QColor color, double radius, int discAlpha, double glowRadius, double outer, int glowAlpha, double dpr) {
  const int side = int(std::ceil(2 * outer * dpr)) + 2;
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  const double centre = side / 2.0;
  const double fade = std::max(outer - glowRadius, 1e-9);
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < side; ++x) {
      const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre) / dpr;
      const double halo = d <= glowRadius ? 1.0 : std::clamp((outer - d) / fade, 0.0, 1.0);
      // Coverage of the disc's edge pixel, as antialiasing gives it.
      const double disc = std::clamp(radius - d + 0.5 / dpr, 0.0, 1.0 / dpr) * dpr;
      const double a = disc * discAlpha / 255.0 + halo * glowAlpha / 255.0 * (1 - disc * discAlpha / 255.0);
      const int v = alpha(a);
      row[x] = qRgba(color.red() * v / 255, color.green() * v / 255, color.blue() * v / 255, v);
    }
  }
  out.setDevicePixelRatio(dpr);
  return out;
}

}  // namespace

QList<Firework> FireworksPainter::makeFireworks() {
  Draws draws(7);
  QList<Firework> out;
  for (int i = 0; i < 16; ++i) {
    Firework f;
    f.phase = draws.nextReal();
    const double x = draws.nextReal() * 0.84 + 0.08;
    const double y = draws.nextReal() * 0.78 + 0.10;
    f.center = QPointF(x, y);
    f.color = QColor::fromRgba(kPalette[draws.nextInt(8)]);
    f.particleCount = draws.nextInt(14) + 16;
    f.rotation = draws.nextReal() * 2 * M_PI;
    f.duration = draws.nextReal() * 0.2 + 0.26;
    f.maxRadius = draws.nextReal() * 85 + 55;
    out << f;
  }
  return out;
}

std::optional<FireworkFrame> FireworksPainter::frameAt(const Firework& f, double progress, QSizeF size) {
  double t = progress - f.phase;
  if (t < 0) t += 1;
  if (t > f.duration || f.duration <= 0) return std::nullopt;
  const QPointF centre(f.center.x() * size.width(), f.center.y() * size.height());
  FireworkFrame frame;
  frame.p = t / f.duration;
  const double p = frame.p;
  const double e = easeOut(p);
  const double fade = std::clamp(1.0 - p, 0.0, 1.0);
  frame.radius = std::clamp((1.0 - 0.6 * p) * 3.2, 0.6, 3.2);
  frame.coreAlpha = alpha(fade);
  frame.glowAlpha = alpha(fade * 0.35);
  const double distance = f.maxRadius * e;
  for (int j = 0; j < f.particleCount; ++j) {
    const double a = j * 2 * M_PI / f.particleCount + f.rotation;
    frame.particles << QPointF(centre.x() + std::cos(a) * distance, centre.y() + std::sin(a) * distance + 26 * p * p);
  }
  if (p < 0.12) {
    frame.flashRadius = 30 * p + 6;
    frame.flashAlpha = alpha((0.12 - p) / 0.12 * 0.8);
  }
  return frame;
}

void FireworksPainter::paint(QPainter& painter, const QList<Firework>& fireworks, double progress, QSizeF size) {
  painter.save();
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  for (const Firework& f : fireworks) {
    const std::optional<FireworkFrame> frame = frameAt(f, progress, size);
    if (!frame) continue;
    const double glowRadius = frame->radius + 1.2;
    // A soft halo stands in for the blurred glow circle: full strength over
    // the circle, fading out over two blur widths.
    const double outer = glowRadius + 2 * kGlowSigma;
    // Every particle of a burst looks the same in a frame: made once into a
    // small picture, then placed at each particle.
    const QImage particle = sprite(f.color, frame->radius, frame->coreAlpha, glowRadius, outer, frame->glowAlpha, dpr);
    const QPointF half(particle.width() / (2 * dpr), particle.height() / (2 * dpr));
    for (const QPointF& at : frame->particles) painter.drawImage(at - half, particle);
    if (frame->flashRadius) {
      const QPointF centre(f.center.x() * size.width(), f.center.y() * size.height());
      const QImage flash = sprite(Qt::white, *frame->flashRadius, frame->flashAlpha, 0, *frame->flashRadius, 0, dpr);
      painter.drawImage(centre - QPointF(flash.width() / (2 * dpr), flash.height() / (2 * dpr)), flash);
    }
  }
  painter.restore();
}
