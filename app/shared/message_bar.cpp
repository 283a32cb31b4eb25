#include "app/shared/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

#include "app/core/theme/app_theme.h"

namespace {

constexpr const char* kObjectName = "messageBar";

// The bar's soft shadow: 12 pixels of blur, 3 pixels down, black at 60 of 255.
constexpr int kShadowBlur = 12;
constexpr int kShadowDrop = 3;
constexpr int kShadowAlpha = 60;
constexpr int kShadowPad = kShadowBlur + kShadowDrop;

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

// The shadow of a rounded bar of `bar` size, with kShadowPad around it.
QImage shadowPicture(QSize bar, double radius) {
  const QSize size = bar + QSize(2 * kShadowPad, 2 * kShadowPad);
  QImage shape(size, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(kShadowPad, kShadowPad + kShadowDrop), QSizeF(bar)), radius, radius);
    p.fillPath(path, Qt::black);
  }
  const int w = size.width(), h = size.height();
  std::vector<int> alpha(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = shape.constScanLine(y)[x];
  const int reach = kShadowBlur / 3;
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
  QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgba(0, 0, 0, alpha[size_t(y) * w + x] * kShadowAlpha / 255);
  }
  return shadow;
}

}  // namespace

// Painted beneath the bar from a picture made once per bar size: a drop-shadow
// effect on the bar would draw the bar and blur it again on every repaint of
// what lies under it (a grid scrolling beneath a message).
class MessageBar::Shadow : public QWidget {
 public:
  explicit Shadow(QWidget* host) : QWidget(host) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  void follow(const QRect& bar) {
    setGeometry(bar.adjusted(-kShadowPad, -kShadowPad, kShadowPad, kShadowPad));
    if (picture_.size() != size()) picture_ = shadowPicture(bar.size(), AppTheme::kMessageBarRadius);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
};

QWidget* MessageBar::hostFor(QWidget* anchor) {
  // Inside the root component, so that the bar follows its theme and direction.
  for (QWidget* w = anchor; w; w = w->parentWidget()) {
    if (dynamic_cast<AppThemeProvider*>(w)) return w;
    if (w->isWindow()) return w;
  }
  return nullptr;
}

MessageBar* MessageBar::current(QWidget* anchor) {
  QWidget* host = hostFor(anchor);
  if (!host) return nullptr;
  for (auto* bar : host->findChildren<MessageBar*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly)) {
    if (!bar->property("closing").toBool()) return bar;
  }
  return nullptr;
}

MessageBar* MessageBar::show(QWidget* anchor, const QString& text) { return show(anchor, text, Style{}); }

MessageBar* MessageBar::show(QWidget* anchor, const QString& text, const Style& style) {
  QWidget* host = hostFor(anchor);
  if (!host) return nullptr;
  MessageBar* bar = current(anchor);
  if (bar && style.queued && bar->isVisible()) {
    bar->queue_.append({text, style});
    return bar;
  }
  if (!bar) bar = new MessageBar(host);
  QList<std::pair<QString, Style>> kept;
  if (bar->isVisible() && bar->shown_.keep) kept.append({bar->text(), bar->shown_});
  for (const auto& waiting : bar->queue_)
    if (waiting.second.keep) kept.append(waiting);
  bar->queue_ = kept;
  bar->present(text, style);
  return bar;
}

MessageBar::MessageBar(QWidget* host) : QWidget(host) {
  setObjectName(QString::fromLatin1(kObjectName));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  row->addWidget(label_);

  shadow_ = new Shadow(host);
  shadow_->hide();

  host->installEventFilter(this);
}

void MessageBar::present(const QString& text, const Style& style) {
  shown_ = style;
  const AppTheme& theme = AppTheme::of(parentWidget());
  background_ = style.background.value_or(theme.colors.inverseSurface);
  const TextStyle textStyle = theme.messageBarText();
  label_->setFont(textStyle.font());
  QPalette p = label_->palette();
  p.setColor(QPalette::WindowText, textStyle.color);
  label_->setPalette(p);
  label_->setText(text);
  place();
  QWidget::show();
  raise();
  hideTimer_.start(style.durationMs, [this] {
    if (!queue_.isEmpty()) {
      const auto [text, style] = queue_.takeFirst();
      present(text, style);
      return;
    }
    setProperty("closing", true);
    hide();
    deleteLater();
  });
  update();
}

QString MessageBar::text() const { return label_->text(); }

void MessageBar::place() {
  QWidget* host = parentWidget();
  const int width = std::min(AppTheme::kMessageBarWidth, host->width());
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  setGeometry((host->width() - width) / 2, host->height() - height - kBottomMargin, width, height);
  if (shadow_) {
    shadow_->follow(geometry());
    shadow_->stackUnder(this);
  }
}

MessageBar::~MessageBar() { delete shadow_; }

void MessageBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shadow_) {
    shadow_->show();
    shadow_->stackUnder(this);
  }
}

void MessageBar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (shadow_) shadow_->hide();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), AppTheme::kMessageBarRadius, AppTheme::kMessageBarRadius);
  p.fillPath(shape, background_);
}
