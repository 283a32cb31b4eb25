/*
 * Shows the manager's presets as chips and runs the apply, save and delete flows. rebuild()
 * discards the chips and makes new ones from the manager's list whenever the list, the selection
 * or the language changes; the selection is therefore kept as an id, not as a chip. Saving and
 * deleting are coroutines that wait for a dialog. They are static and hold the panel through a
 * QPointer, because the panel can be destroyed while they wait.
 */
#include "app/features/effects/ui/user_presets_panel.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/shared/app_dialog.h"
#include "app/shared/app_icon.h"
#include "app/shared/flow_layout.h"
#include "app/shared/small_progress_ring.h"

namespace {

// One preset as a choice chip with a small red delete circle on its corner.
class PresetChip : public QWidget {
 public:
  static constexpr int kHeight = 30;
  static constexpr int kDelete = 16;
  static constexpr int kOverhang = 5;  // how far the circle stands out of the chip

  PresetChip(const QString& name, bool selected, std::function<void()> onTap, std::function<void()> onDelete,
             QWidget* parent)
      : QWidget(parent), name_(name), selected_(selected), onTap_(std::move(onTap)), onDelete_(std::move(onDelete)) {
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
    setObjectName(QStringLiteral("presetChip"));
    // sizeHint() measures the name with the widget's font, so the font has to be set before this.
    setFixedSize(sizeHint());
  }

  // The name counts for at most 180 pixels; longer ones are elided when painted. A 60 pixel name
  // gives 62 + 0 + 28 + 5 = 95 pixels unselected, and 113 when selected, as the check mark needs
  // 18 more.
  QSize sizeHint() const override {
    const int text = std::min(fontMetrics().horizontalAdvance(name_), 180) + 2;
    const int check = selected_ ? 18 : 0;
    // A little slack: the elided drawing measures slightly wider than the advance.
    return {text + check + 28 + kOverhang, kHeight + kOverhang};
  }

  // The chip leaves a strip of kOverhang free at the top and right, and the delete circle extends
  // into it. Painting and hit testing share these two rectangles, so they stay in step.
  QRect chipRect() const { return QRect(0, kOverhang, width() - kOverhang, kHeight); }
  QRect deleteRect() const { return QRect(width() - kDelete, 0, kDelete, kDelete); }
  bool isSelected() const { return selected_; }
  const QString& name() const { return name_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& c = AppTheme::of(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(chipRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(selected_ ? Qt::NoPen : QPen(AppTheme::withOpacity(c.outline, 0.5), 1));
    p.setBrush(selected_ ? c.secondaryContainer : QColor(Qt::transparent));
    p.drawRoundedRect(chip, 8, 8);
    QRectF text = chip.adjusted(12, 0, -12, 0);
    const QColor fg = selected_ ? c.onSecondaryContainer : c.onSurfaceVariant;
    if (selected_) {
      paintAppIcon(p, "check", QRectF(text.left() - 4, chip.center().y() - 8, 16, 16), fg);
      // The icon starts 4 pixels left of the text edge and is 16 wide, so it ends at 12; moving
      // the text by 14 leaves a gap of 2.
      text.setLeft(text.left() + 14);
    }
    p.setPen(fg);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(name_, Qt::ElideRight, static_cast<int>(text.width()) + 1));
    const QRectF del = deleteRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFE53935));
    p.drawEllipse(del);
    paintAppIcon(p, "close", del.adjusted(3, 3, -3, -3), Qt::white);
  }

  // Acts on release, so a press that is dragged off the chip before letting go does nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // The circle is tested first: it lies over the chip's corner.
    const QRect del = deleteRect().adjusted(-2, -2, 2, 2);
    // The hit area reaches 2 pixels past the circle's square on each side, which makes the small
    // target easier to hit.
    if (del.contains(at)) {
      if (onDelete_) onDelete_();
    } else if (chipRect().contains(at)) {
      if (onTap_) onTap_();
    }
  }

 private:
  QString name_;
  bool selected_;
  std::function<void()> onTap_;
  std::function<void()> onDelete_;
};

QPushButton* dialogButton(const QString& text, const char* variant, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  // Push buttons in a QDialog are auto-default, so Enter in the name field could also click one of
  // them. Turning this off leaves Enter to the field's returnPressed handler.
  b->setAutoDefault(false);
  if (variant) b->setProperty("variant", QString::fromLatin1(variant));
  return b;
}

}  // namespace

UserPresetsPanel::UserPresetsPanel(std::function<EffectValueMap()> getCurrentValues,
                                   std::function<void(const EffectValueMap&)> onApplyValues, QWidget* parent,
                                   UserPresetsManager* manager)
    : QWidget(parent),
      getCurrentValues_(std::move(getCurrentValues)),
      onApplyValues_(std::move(onApplyValues)),
      manager_(manager ? manager : ServiceLocator::tryGet<UserPresetsManager>()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* header = new QHBoxLayout();
  header->setSpacing(4);
  title_ = new QLabel(this);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  QFont titleFont = font();
  titleFont.setPixelSize(12);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  header->addWidget(title_, 1);
  save_ = new QToolButton(this);
  save_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  save_->setAutoRaise(true);
  save_->setIconSize(QSize(14, 14));
  save_->setFocusPolicy(Qt::NoFocus);
  save_->setCursor(Qt::PointingHandCursor);
  connect(save_, &QToolButton::clicked, this, &UserPresetsPanel::saveCurrentAsPreset);
  header->addWidget(save_);
  column->addLayout(header);

  ringBox_ = new QWidget(this);
  ringBox_->setFixedHeight(24);
  auto* ringRow = new QHBoxLayout(ringBox_);
  ringRow->setContentsMargins(0, 0, 0, 0);
  ring_ = new SmallProgressRing(16, ringBox_);
  ringRow->addWidget(ring_, 0, Qt::AlignCenter);
  column->addWidget(ringBox_);

  chipBox_ = new QWidget(this);
  flow_ = new FlowLayout(kChipGap, chipBox_);
  column->addWidget(chipBox_);

  empty_ = new QLabel(this);
  empty_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  QFont emptyFont = font();
  emptyFont.setPixelSize(12);
  emptyFont.setItalic(true);
  empty_->setFont(emptyFont);
  column->addWidget(empty_);

  // manager_ can be null from the start, or become null later when the manager is destroyed, so it
  // is tested before each use.
  if (manager_) {
    connect(&manager_->presetsNotifier(), &ChangeCounter::changed, this, [this] { rebuild(); });
    if (manager_->isLoaded()) {
      loaded_ = true;
    } else {
      // Loaded when the section is first shown, after the panel has been laid out.
      QTimer::singleShot(0, this, [this] {
        if (manager_) manager_->load();
        // Set only after load(), so a rebuild triggered while loading still sees false and makes
        // no chips. The explicit rebuild() below then shows the list whether or not load()
        // signalled a change.
        loaded_ = true;
        rebuild();
      });
    }
  }
  // Both calls use the widgets created above, so they stay at the end.
  applyTheme();
  rebuild();
}

UserPresetsPanel::~UserPresetsPanel() = default;

// Read from the layout, not from chipBox_'s children, which may still include discarded chips
// waiting for deletion.
QList<QWidget*> UserPresetsPanel::chips() const {
  QList<QWidget*> out;
  for (int i = 0; i < flow_->count(); ++i)
    if (QWidget* w = flow_->itemAt(i)->widget()) out.append(w);
  return out;
}

// Can be called at any time after construction, also from a chip's own click handler. Until
// loaded_ is set the list counts as empty and the progress ring shows in its place.
void UserPresetsPanel::rebuild() {
  title_->setText(loc::tr("פריסטים"));
  save_->setText(loc::tr("שמור"));
  ringBox_->setVisible(!loaded_);
  // takeAt() hands over the layout item but leaves its widget a child of chipBox_, so the two are
  // disposed of separately.
  while (QLayoutItem* item = flow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so the old chip is hidden now to keep it from showing
      // among the new ones.
      w->hide();
      // A tap on a chip leads here through applyPreset() while that chip's mouse handler is still
      // running; deleting it at once would destroy the object under its own code.
      w->deleteLater();
    }
    delete item;
  }
  const QList<UserPreset> presets = loaded_ && manager_ ? manager_->presets() : QList<UserPreset>();
  for (const UserPreset& preset : presets) {
    // The handlers capture a copy of the preset, so they do not depend on the manager's list
    // staying unchanged. With no selection, selectedId_ is an empty optional, equals no id and
    // marks no chip.
    auto* chip = new PresetChip(
        preset.name, selectedId_ == preset.id, [this, preset] { applyPreset(preset); },
        [this, preset] { deletePreset(preset); }, chipBox_);
    flow_->addWidget(chip);
  }
  chipBox_->setVisible(!presets.isEmpty());
  empty_->setText(loc::tr("אין פריסטים שמורים"));
  // Shown only after loading, so that a list not yet read is not reported as empty.
  empty_->setVisible(loaded_ && presets.isEmpty());
  flow_->invalidate();
  chipBox_->updateGeometry();
}

// These colours are fixed into icons and style strings, so this must run again when the palette
// changes. Chips need no such step, as they read the theme when painting.
void UserPresetsPanel::applyTheme() {
  const ColorScheme& c = AppTheme::of(this).colors;
  // HexArgb keeps the alpha from withOpacity(); the default name format would drop it.
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::withOpacity(c.onSurface, 0.7).name(QColor::HexArgb)));
  save_->setIcon(appIcon("add", c.primary, 14));
  save_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 12px; padding: 2px 4px; border: none; }")
                           .arg(c.primary.name(QColor::HexArgb)));
  empty_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::withOpacity(c.onSurface, 0.45).name(QColor::HexArgb)));
}

void UserPresetsPanel::applyPreset(const UserPreset& preset) {
  // The id is copied because `preset` may belong to a chip's handler, and the callback below could
  // cause that chip to be replaced.
  const QString id = preset.id;
  QPointer<UserPresetsPanel> self(this);
  if (onApplyValues_) onApplyValues_(preset.values);
  // The callback runs the owner's code, which may destroy this panel; members can be touched only
  // after this check.
  if (!self) return;
  selectedId_ = id;
  rebuild();
}

// A QCoro task starts running at once and continues when its Task object is dropped, so the result
// need not be kept.
void UserPresetsPanel::saveCurrentAsPreset() { runSave(QPointer<UserPresetsPanel>(this)); }

void UserPresetsPanel::deletePreset(const UserPreset& preset) { runDelete(QPointer<UserPresetsPanel>(this), preset); }

// Runs up to co_await during the call, then resumes from the event loop when the dialog has
// finished. From that point `self` has to be tested again.
QCoro::Task<void> UserPresetsPanel::runSave(QPointer<UserPresetsPanel> self) {
  if (!self) co_return;
  auto* field = new QLineEdit();
  field->setObjectName(QStringLiteral("presetNameField"));
  field->setPlaceholderText(loc::tr("שם הפריסט..."));
  field->setLayoutDirection(AppLocale::direction());
  field->setAlignment(AppLocale::isEnglish() ? Qt::AlignLeft : Qt::AlignRight);
  auto* cancel = dialogButton(loc::tr("ביטול"), "text", nullptr);
  auto* save = dialogButton(loc::tr("שמור"), "filled", nullptr);
  QPointer<AppDialog> dialog = new AppDialog(loc::tr("שמור פריסט"), {field}, {cancel, save}, self->window(), 360);
  dialog->setObjectName(QStringLiteral("savePresetDialog"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  // Only code 1 means save, from the button or from Enter in the field. Cancel gives 0, as does
  // rejecting the dialog with Escape.
  QObject::connect(save, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  QObject::connect(field, &QLineEdit::returnPressed, dialog, [d = dialog.data()] { d->done(1); });
  dialog->open();
  field->setFocus();
  // The dialog is deleted only after the wait has resumed: its finished signal
  // reaches the wait through the event queue.
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await finished;
  // The dialog can be destroyed during the wait, so the field is read only once the dialog is
  // known to exist.
  if (!dialog) co_return;
  const QString name = field->text().trimmed();
  dialog->deleteLater();
  if (result != 1 || !self) co_return;
  // The name was trimmed, so one made only of spaces counts as empty and nothing is stored.
  if (name.isEmpty() || !self->manager_) co_return;
  // Read after the dialog has closed, so the preset gets the values as they are now, not as they
  // were when it opened.
  const EffectValueMap values = self->getCurrentValues_ ? self->getCurrentValues_() : EffectValueMap();
  const UserPreset added = self->manager_->addPreset(name, values);
  if (!self) co_return;
  // The new id is known only once addPreset() returns, so a rebuild it triggered could not mark
  // the new chip; the one below does.
  self->selectedId_ = added.id;
  self->rebuild();
}

// The preset is taken by value because the coroutine outlives the call: a reference could point
// into a chip that is replaced while the dialog is open.
QCoro::Task<void> UserPresetsPanel::runDelete(QPointer<UserPresetsPanel> self, UserPreset preset) {
  if (!self) co_return;
  auto* text = new QLabel(loc::tr("למחוק את \"{0}\"?", preset.name));
  text->setWordWrap(true);
  auto* cancel = dialogButton(loc::tr("ביטול"), "text", nullptr);
  auto* remove = dialogButton(loc::tr("מחק"), nullptr, nullptr);
  remove->setObjectName(QStringLiteral("deletePresetButton"));
  remove->setStyleSheet(QStringLiteral("QPushButton { background: #E53935; color: white; }"));
  QPointer<AppDialog> dialog = new AppDialog(loc::tr("מחק פריסט"), {text}, {cancel, remove}, self->window(), 360);
  dialog->setObjectName(QStringLiteral("deletePresetDialog"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  QObject::connect(remove, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  dialog->open();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await finished;
  if (dialog) dialog->deleteLater();
  // Only the delete button gives 1. The panel and the manager may each have gone during the wait,
  // so both are tested.
  if (result != 1 || !self || !self->manager_) co_return;
  self->manager_->deletePreset(preset.id);
  if (!self) co_return;
  // Deleting another preset leaves the current mark in place.
  if (self->selectedId_ == preset.id) self->selectedId_.reset();
  self->rebuild();
}

void UserPresetsPanel::changeEvent(QEvent* event) {
  // Language affects the texts that rebuild() sets, and the palette the colours that applyTheme()
  // sets, so each event redoes only its own part.
  if (event->type() == QEvent::LanguageChange) rebuild();
  if (event->type() == QEvent::PaletteChange) applyTheme();
  QWidget::changeEvent(event);
}
