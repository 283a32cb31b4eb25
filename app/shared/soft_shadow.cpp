#include "app/shared/soft_shadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

namespace {

// Three passes of a box blur `reach` pixels each way over one line of alpha
// values (a close match of a Gaussian blur).
void blurLine(std::vector<int>& line, int reach) {
  const int n = int(line.size());
  std::vector<int> out(line.size());
  for (int pass = 0; pass < 3; ++pass) {
    int sum = 0;
    for (int i = -reach; i <= reach; ++i) sum += (i >= 0 && i < n) ? line[i] : 0;
    for (int i = 0; i < n; ++i) {
      out[i] = sum / (2 * reach + 1);
      const int leaving = i - reach, entering = i + reach + 1;
      if (leaving >= 0) sum -= line[leaving];
      if (entering < n) sum += line[entering];
    }
    line.swap(out);
  }
}

}  // namespace

QImage softShadowPicture(QSize box, const SoftShadowStyle& style) {
  const int pad = style.pad();
  const QSize size = box + QSize(2 * pad, 2 * pad);
  QImage shape(size, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(pad, pad + style.drop), QSizeF(box)), style.radius, style.radius);
    p.fillPath(path, Qt::black);
  }
  const int w = size.width(), h = size.height();
  std::vector<int> alpha(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = shape.constScanLine(y)[x];
  const int reach = std::max(1, style.blur / 3);
  std::vector<int> line;
  for (int y = 0; y < h; ++y) {
    line.assign(alpha.begin() + y * w, alpha.begin() + (y + 1) * w);
    blurLine(line, reach);
    std::copy(line.begin(), line.end(), alpha.begin() + y * w);
  }
  for (int x = 0; x < w; ++x) {
    line.resize(h);
    for (int y = 0; y < h; ++y) line[y] = alpha[size_t(y) * w + x];
    blurLine(line, reach);
    for (int y = 0; y < h; ++y) alpha[size_t(y) * w + x] = line[y];
  }
  const QColor c = style.color;
  QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = alpha[size_t(y) * w + x] * c.alpha() / 255;
      row[x] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
    }
  }
  return shadow;
}

SoftShadow::SoftShadow(QWidget* parent, SoftShadowStyle style) : QWidget(parent), style_(std::move(style)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SoftShadow::follow(const QRect& box) {
  const int pad = style_.pad();
  setGeometry(box.adjusted(-pad, -pad, pad, pad));
  if (picture_.size() != size()) picture_ = softShadowPicture(box.size(), style_);
}

SoftShadow* SoftShadow::beneath(QWidget* target, SoftShadowStyle style) {
  auto* shadow = new SoftShadow(target->parentWidget(), std::move(style));
  shadow->target_ = target;
  shadow->setVisible(target->isVisible());
  target->installEventFilter(shadow);
  // It goes with its target.
  QObject::connect(target, &QObject::destroyed, shadow, &QObject::deleteLater);
  return shadow;
}

void SoftShadow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

bool SoftShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        follow(target_->geometry());
        stackUnder(target_);
        break;
      case QEvent::Show:
        follow(target_->geometry());
        show();
        stackUnder(target_);
        break;
      case QEvent::Hide:
        hide();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
