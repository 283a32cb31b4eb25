#include "app/shared/modern_progress_ring.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/core/theme/app_theme.h"

namespace {

constexpr double kStroke = 11.0;
constexpr double kDotRadius = 5.5;

// A Gaussian-like blur of the alpha-premultiplied image: three box passes.
void blur(QImage& image, double sigma) {
  const int radius = std::max(1, static_cast<int>(std::lround(sigma * 0.94)));  // three boxes ~ sigma
  const int w = image.width(), h = image.height();
  std::vector<uint32_t> tmp(static_cast<size_t>(w) * h);
  // The pixels are reached directly: the ring repaints every frame, and a
  // scanLine() call per pixel cost the window thread several milliseconds each time.
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto pass = [&](bool horizontal) {
    for (int line = 0; line < (horizontal ? h : w); ++line) {
      const int n = horizontal ? w : h;
      auto px = [&](int i) -> uint32_t& {
        return horizontal ? reinterpret_cast<uint32_t*>(bits + line * stride)[i]
                          : reinterpret_cast<uint32_t*>(bits + i * stride)[line];
      };
      int sum[4] = {0, 0, 0, 0};
      auto add = [&](uint32_t p, int sign) {
        for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((p >> (8 * c)) & 0xFF);
      };
      for (int i = -radius; i <= radius; ++i) add(px(std::clamp(i, 0, n - 1)), 1);
      const int count = 2 * radius + 1;
      for (int i = 0; i < n; ++i) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>(sum[c] / count) << (8 * c);
        tmp[static_cast<size_t>(i)] = out;
        add(px(std::clamp(i - radius, 0, n - 1)), -1);
        add(px(std::clamp(i + radius + 1, 0, n - 1)), 1);
      }
      for (int i = 0; i < n; ++i) px(i) = tmp[static_cast<size_t>(i)];
    }
  };
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
}

// A circle of the dot's radius in `colour`, blurred with sigma 5, centred in a
// picture wide enough for the blur; made again only when the colour changes.
const QImage& haloOf(const QColor& colour) {
  static QImage halo;
  static QRgb madeFor = 0;
  if (halo.isNull() || colour.rgba() != madeFor) {
    const int half = static_cast<int>(std::ceil(kDotRadius)) + 3 * 5 + 2;  // three box passes of radius 5
    halo = QImage(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    QPainter g(&halo);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawEllipse(QPointF(half, half), kDotRadius, kDotRadius);
    g.end();
    blur(halo, 5.0);
    madeFor = colour.rgba();
  }
  return halo;
}

}  // namespace

void ProgressRingModel::tick(std::chrono::microseconds elapsed) {
  double dt = lastElapsed_.count() == 0 ? 0.016 : static_cast<double>((elapsed - lastElapsed_).count()) / 1e6;
  lastElapsed_ = elapsed;
  dt = std::clamp(dt, 0.0, 0.05);

  double goal;
  if (!progress_) {
    target_ = target_ + (0.33 - target_) * (1.0 - std::exp(-dt / 2.2));
    goal = target_;
  } else {
    if (*progress_ > target_) target_ = *progress_;
    goal = *progress_;
  }
  const double next = displayed_ + (goal - displayed_) * (1.0 - std::exp(-dt / 0.18));
  if (next > displayed_) displayed_ = std::clamp(next, 0.0, 1.0);
  clock_ += dt;
}

ModernProgressRing::ModernProgressRing(std::optional<double> progress, QWidget* parent) : QWidget(parent) {
  model_.setProgress(progress);
  setFixedSize(sizeHint());
  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(16);
  connect(&frameTimer_, &QTimer::timeout, this, &ModernProgressRing::onFrame);
}

void ModernProgressRing::showEvent(QShowEvent* event) {
  if (!sinceStart_.isValid()) sinceStart_.start();
  frameTimer_.start();
  QWidget::showEvent(event);
}

void ModernProgressRing::hideEvent(QHideEvent* event) {
  frameTimer_.stop();
  QWidget::hideEvent(event);
}

void ModernProgressRing::onFrame() {
  model_.tick(std::chrono::microseconds(sinceStart_.nsecsElapsed() / 1000));
  if (model_.displayed() != paintedDisplayed_ || model_.clock() != paintedClock_) update();
}

void ModernProgressRing::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::of(this);
  const ColorScheme& c = theme.colors;
  const double displayed = model_.displayed();
  const double clock = model_.clock();
  paintedDisplayed_ = displayed;
  paintedClock_ = clock;

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height()) - 2.0 * kGlowMargin;
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double r = (side - kStroke) / 2.0;
  const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);

  p.setPen(QPen(AppTheme::withOpacity(c.onSurface, 0.1), kStroke));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(circle);
  if (displayed <= 0) return;

  // Qt turns angles counter-clockwise in degrees, from three o'clock; the arc
  // starts at the top and runs clockwise, the gradient turns with the clock.
  const QColor tertiary = c.tertiary.isValid() ? c.tertiary : c.secondary;
  const double rotation = clock * 0.6 - std::numbers::pi / 2;
  QConicalGradient gradient(centre, -rotation * 180.0 / std::numbers::pi);
  // A clockwise sweep of primary -> tertiary -> primary, in Qt's counter-clockwise stops.
  gradient.setColorAt(0.0, c.primary);
  gradient.setColorAt(0.5, tertiary);
  gradient.setColorAt(1.0, c.primary);
  QPainterPath arc;
  arc.arcMoveTo(circle, 90.0);
  arc.arcTo(circle, 90.0, -displayed * 360.0);
  QPen arcPen(QBrush(gradient), kStroke, Qt::SolidLine, Qt::RoundCap);

  const double endAngle = displayed * 2 * std::numbers::pi - std::numbers::pi / 2;
  const QPointF end(centre.x() + r * std::cos(endAngle), centre.y() + r * std::sin(endAngle));

  // Glow: the arc blurred with sigma 6, made at half size (sigma 3) and drawn
  // back smoothly at full size: a blur this wide looks the same, and the ring
  // repaints every frame, where a full-size blur took most of the window
  // thread's time while the dialog was open.
  QImage glow((width() + 1) / 2, (height() + 1) / 2, QImage::Format_ARGB32_Premultiplied);
  glow.fill(Qt::transparent);
  {
    QPainter g(&glow);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(0.5, 0.5);
    g.setPen(arcPen);
    g.drawPath(arc);
  }
  blur(glow, 3.0);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(0, 0, 2.0 * glow.width(), 2.0 * glow.height()), glow);
  p.restore();
  p.setPen(arcPen);
  p.drawPath(arc);

  // The end dot's halo, sigma 5: the same blurred dot wherever the arc ends.
  const QImage& halo = haloOf(AppTheme::withOpacity(c.primary, 0.34));
  p.drawImage(QPointF(end.x() - halo.width() / 2.0, end.y() - halo.height() / 2.0), halo);
  p.setPen(Qt::NoPen);
  p.setBrush(c.primary);
  p.drawEllipse(end, kDotRadius / 1.3, kDotRadius / 1.3);

  QFont font = theme.text.headlineSmall.font();
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(c.onSurface);
  p.drawText(rect(), Qt::AlignCenter, QString::number(std::lround(100.0 * displayed)) + QLatin1Char('%'));
}
