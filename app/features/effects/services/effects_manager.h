// The single owner of every photo's effect values and style preset, keyed by
// effect id (a photo's id, or an id of the starred page such as "seff_…"),
// with the operator's defaults for new photos and automatic enhancement.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/change_counter.h"
#include "app/features/effects/models/effect_type.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/models/style_preset.h"

class AutoEnhanceService;
class PreferencesStore;

class EffectsManager : public QObject {
  Q_OBJECT
 public:
  // Without a store, the registered preferences store is looked up on first
  // use. `enhanceLimit` bounds the automatic enhancement's look at each photo.
  explicit EffectsManager(PreferencesStore* store = nullptr, QObject* parent = nullptr,
                          std::chrono::milliseconds enhanceLimit = FileWorkPool::kDefaultLimit);
  ~EffectsManager() override;

  // The id's model; an id without one gets a fresh model seeded from the
  // stored defaults of sharpness and border width (clamped into their ranges,
  // left out when equal to the effect's default). The seeded model is not kept.
  ImageEffectsModel getImageEffects(const QString& id) const;
  bool imageHasEffects(const QString& id) const;

  // Sets one effect (clamped) on one id. Sharpness and border width also
  // become the defaults for new photos. Border changes bump the stroke counter.
  void applyEffectToImage(const QString& id, EffectType type, double value);
  // The same on every photo of the list (by id), with one notification for all.
  void applyEffectToAllImages(const QList<ImageItem>& photos, EffectType type, double value);
  // Keeps `model` for the id as it is, notifies, and bumps the stroke counter.
  void setImageEffects(const QString& id, const ImageEffectsModel& model);

  // Bumped on every change of any id.
  ChangeCounter& effectsNotifier() { return effectsNotifier_; }
  // The id's counters, made on first request and kept for the life of the manager.
  ChangeCounter& getImageNotifier(const QString& id);
  ChangeCounter& getStrokeNotifier(const QString& id);
  bool hasImageNotifier(const QString& id) const { return imageNotifiers_.contains(id); }

  void setImageStylePreset(const QString& id, StylePreset preset);
  StylePreset getImageStylePreset(const QString& id) const;
  bool imageHasStylePreset(const QString& id) const;
  void resetImageStylePreset(const QString& id);

  // Forgets every model and style preset and the stored defaults.
  void resetAllEffectsHard();
  // The same before an import, except that the border-width default stays.
  void resetAllEffectsForNewImport();
  // Removes the stored default of each of the sixteen effects.
  void clearAllUserDefaults();

  // Merges the suggested values into the id's model as it is when the
  // analysis ends, and answers the description; none (nothing changed) when
  // the photo could not be analysed, and the text that names it when its file
  // gave no answer within the limit.
  QCoro::Task<std::optional<QString>> autoEnhanceImage(QString id, QString path, double strength);
  // One photo after another; answers how many were changed, or the
  // no-photos text for an empty list, and names the photos whose files gave
  // no answer.
  QCoro::Task<QString> autoEnhanceAllImages(QList<ImageItem> photos, double strength);
  AutoEnhanceService& autoEnhancer() { return *autoEnhance_; }

  // "effects_default_" followed by the effect's name.
  static QString userDefaultKey(EffectType type);

 private:
  PreferencesStore* store() const;
  void saveUserDefault(EffectType type, double value);
  ImageEffectsModel merged(const QString& id, const EffectValueList& adjustments) const;
  void notifyImageChanged(const QString& id);
  void notifyAllChanged();
  ChangeCounter& counterFor(QHash<QString, ChangeCounter*>& counters, QList<ChangeCounter*>* order,
                            const QString& id);

  mutable PreferencesStore* store_;
  QHash<QString, ImageEffectsModel> effects_;
  QHash<QString, StylePreset> stylePresets_;
  std::unique_ptr<AutoEnhanceService> autoEnhance_;
  ChangeCounter effectsNotifier_;
  QHash<QString, ChangeCounter*> imageNotifiers_;
  QList<ChangeCounter*> imageNotifierOrder_;  // creation order, for notifyAllChanged
  QHash<QString, ChangeCounter*> strokeNotifiers_;
};
