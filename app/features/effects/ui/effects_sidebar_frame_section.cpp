// The effects panel's frame adjustments: the folding header and the brightness, saturation and WB rows of all frames.
#include "app/features/effects/ui/effects_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/localization/tr.h"
#include "app/core/services/frame_manager.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/ui/wb_slider_row.h"
#include "app/shared/app_icon.h"

namespace {

// A row that reports a click anywhere on it.
class TapRow : public QWidget {
 public:
  explicit TapRow(QWidget* parent) : QWidget(parent) {}
  std::function<void()> onTap;

 protected:
  // Acts on release, and only inside the row, so pressing and then dragging off cancels the tap.
  // The callback is tested last, which lets a row without one ignore clicks.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }
};

}  // namespace

QWidget* EffectsSidebar::buildFrameSection() {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* header = new TapRow(box);
  // Without a frame file there is nothing to unfold, so the tap is ignored, in step with the
  // hidden arrow and the plain cursor set by rebuildFrameSection.
  header->onTap = [this] {
    if (frames_ && !frames_->getFrameTypesWithFiles().isEmpty()) setFrameEffectsExpanded(!frameExpanded_);
  };
  frameHeader_ = header;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  frameIcon_ = new QLabel(header);
  frameIcon_->setFixedSize(18, 18);
  row->addWidget(frameIcon_);
  frameTitle_ = new QLabel(header);
  frameTitle_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  frameTitle_->setWordWrap(true);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  frameTitle_->setFont(f);
  row->addWidget(frameTitle_, 1);
  frameArrow_ = new QLabel(header);
  frameArrow_->setFixedSize(20, 20);
  row->addWidget(frameArrow_);
  noFrame_ = new QLabel(header);
  QFont small = font();
  small.setPixelSize(11);
  noFrame_->setFont(small);
  row->addWidget(noFrame_);
  column->addWidget(header);

  // One adjustment row: its caption, whether that caption goes through translation, the slider's
  // colours and the setter that writes the value to all frames.
  struct FrameRow {
    const char* label;
    bool translated;
    QList<QColor> colors;
    void (FrameManager::*set)(double);
  };
  // The order is fixed: rebuildFrameSection addresses the rows by index as brightness, saturation
  // and temperature.
  const FrameRow kinds[] = {
      {"בהירות", true, {QColor(0xFF000000), QColor(0xFF555555), QColor(0xFFAAAAAA), QColor(0xFFFFFFFF)},
       &FrameManager::setAllFramesBrightness},
      {"רוויה", true, {QColor(0xFF808080), QColor(0xFF80C080), QColor(0xFF40E040), QColor(0xFF00FF00)},
       &FrameManager::setAllFramesSaturation},
      {"WB", false, {QColor(0xFF4488FF), QColor(0xFF88AAEE), QColor(0xFFFFCC88), QColor(0xFFFF8822)},
       &FrameManager::setAllFramesTemperature},
  };
  for (const FrameRow& kind : kinds) {
    WbSliderRow::Params params;
    params.label = kind.translated ? loc::tr(kind.label) : QString::fromLatin1(kind.label);
    params.colors = kind.colors;
    params.labelWidth = 52;
    params.displayValue = frameValueText(0);
    // Copied out of the loop element because the callback outlives this function, and the kinds
    // array does not.
    auto set = kind.set;
    // The value goes to the frame manager first; the rebuild then reads it back and updates both
    // the slider and its text.
    params.onChanged = [this, set](double v) {
      if (!frames_) return;
      (frames_.data()->*set)(v);
      rebuild();
    };
    auto* frameRow = new WbSliderRow(std::move(params), box);
    frameRows_.append(frameRow);
    column->addWidget(frameRow);
  }
  return box;
}

// Shows the section for the frames that exist now. Without any, the header is dimmed, the arrow
// gives way to the no-frame note and the rows are hidden, whatever frameExpanded_ says; that flag
// is kept for when a frame returns.
void EffectsSidebar::rebuildFrameSection(const ColorScheme& c) {
  const QList<FrameType> frameTypes = frames_ ? frames_->getFrameTypesWithFiles() : QList<FrameType>();
  const bool hasFrames = !frameTypes.isEmpty();
  const QColor frameFg = hasFrames ? c.onSurface : AppTheme::withOpacity(c.onSurface, 0.4);
  frameIcon_->setPixmap(appIcon("filter_frames", frameFg, 18).pixmap(18, 18));
  frameTitle_->setText(loc::tr("אפקטי מסגרת"));
  frameTitle_->setStyleSheet(QStringLiteral("color: %1;").arg(frameFg.name(QColor::HexArgb)));
  frameArrow_->setVisible(hasFrames);
  frameArrow_->setPixmap(
      appIcon(frameExpanded_ ? "expand_less" : "expand_more", c.onSurfaceVariant, 20).pixmap(20, 20));
  noFrame_->setVisible(!hasFrames);
  noFrame_->setText(loc::tr("אין מסגרת"));
  frameHeader_->setCursor(hasFrames ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const bool showRows = hasFrames && frameExpanded_;
  if (showRows) {
    // The rows write to all frames at once, so the first type's values stand for the rest.
    const FrameType first = frameTypes.first();
    const double values[] = {frames_->getFrameBrightness(first), frames_->getFrameSaturation(first),
                             frames_->getFrameTemperature(first)};
    // Only the first two captions are set again, to follow a language change; the third is not
    // translated.
    frameRows_[0]->setLabel(loc::tr("בהירות"));
    frameRows_[1]->setLabel(loc::tr("רוויה"));
    // The values array has one entry per row in the same order, so a new row needs an entry here
    // as well.
    for (int i = 0; i < frameRows_.size(); ++i) frameRows_[i]->setValue(values[i], frameValueText(values[i]));
  }
  for (WbSliderRow* row : frameRows_) row->setVisible(showRows);
}

void EffectsSidebar::setFrameEffectsExpanded(bool expanded) {
  frameExpanded_ = expanded;
  rebuild();
}

QString EffectsSidebar::frameValueText(double value) {
  if (value == 0) return QStringLiteral("0");
  // Rounding NaN or infinity to an integer has no defined result, so these count as 0.
  const long long n = std::isfinite(value) ? std::llround(value * 100) : 0;
  return n > 0 ? QStringLiteral("+") + QString::number(n) : QString::number(n);
}
