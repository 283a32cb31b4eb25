// The presets section of the effects panel: saves the current effect values
// under a name, applies a saved set to the panel's target and deletes sets.
// The sets are kept by UserPresetsManager; the section shows them as chips and
// knows nothing of photos: the panel hands it one action that reads the
// current values and one that applies a set.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/features/effects/models/effect_type.h"
#include "app/features/effects/models/user_preset.h"

class FlowLayout;
class QLabel;
class QToolButton;
class SmallProgressRing;
class UserPresetsManager;

class UserPresetsPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChipGap = 6;

  // `manager` null: the registered one.
  UserPresetsPanel(std::function<EffectValueMap()> getCurrentValues,
                   std::function<void(const EffectValueMap&)> onApplyValues, QWidget* parent = nullptr,
                   UserPresetsManager* manager = nullptr);
  ~UserPresetsPanel() override;

  bool presetsLoaded() const { return loaded_; }
  std::optional<QString> selectedPresetId() const { return selectedId_; }

  // Sends the preset's values to the panel and marks its chip.
  void applyPreset(const UserPreset& preset);
  // Asks for a name, then stores the current values under it.
  void saveCurrentAsPreset();
  // Asks for confirmation, then deletes the preset.
  void deletePreset(const UserPreset& preset);

  QToolButton* saveButton() const { return save_; }
  // The chips in the manager's order.
  QList<QWidget*> chips() const;
  QLabel* emptyText() const { return empty_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void applyTheme();
  static QCoro::Task<void> runSave(QPointer<UserPresetsPanel> self);
  static QCoro::Task<void> runDelete(QPointer<UserPresetsPanel> self, UserPreset preset);

  std::function<EffectValueMap()> getCurrentValues_;
  std::function<void(const EffectValueMap&)> onApplyValues_;
  QPointer<UserPresetsManager> manager_;
  bool loaded_ = false;
  std::optional<QString> selectedId_;

  QLabel* title_;
  QToolButton* save_;
  SmallProgressRing* ring_;
  QWidget* ringBox_;
  QWidget* chipBox_;
  FlowLayout* flow_;
  QLabel* empty_;
};
