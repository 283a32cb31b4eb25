/*
 * Keeps effect values and style presets per photo id and tells listeners when they change. A photo
 * without an entry reads as the defaults remembered in the preferences store, and its first change
 * stores a whole model built on them. The maps are updated before the counters are bumped, so a
 * listener that reads back sees the new state. Auto-enhancement awaits the analysis, merges the
 * suggestions into the current model and passes it to setImageEffects.
 */
#include "app/features/effects/services/effects_manager.h"

#include "app/core/localization/tr.h"
#include "app/core/models/image_item.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/auto_enhance_service.h"
#include "app/shared/file_name_list.h"

namespace {

bool isBorderEffect(EffectType type) { return type == EffectType::stroke || type == EffectType::strokeColor; }

bool isRememberedDefault(EffectType type) { return type == EffectType::sharpness || type == EffectType::stroke; }

}  // namespace

EffectsManager::EffectsManager(PreferencesStore* store, QObject* parent, std::chrono::milliseconds enhanceLimit)
    : QObject(parent), store_(store), autoEnhance_(std::make_unique<AutoEnhanceService>(enhanceLimit)) {}

EffectsManager::~EffectsManager() = default;

QString EffectsManager::userDefaultKey(EffectType type) {
  return QStringLiteral("effects_default_") + EffectTypeExtension::name(type);
}

PreferencesStore* EffectsManager::store() const {
  // Asked again on each call until a store is found, so one registered after this object was built
  // is still picked up. Callers must handle null.
  if (!store_) store_ = ServiceLocator::tryGet<PreferencesStore>();
  return store_;
}

ImageEffectsModel EffectsManager::getImageEffects(const QString& id) const {
  if (const auto it = effects_.constFind(id); it != effects_.cend()) return *it;
  // The seeded model is returned but not stored, so an untouched photo goes on following later
  // changes of the remembered defaults.
  ImageEffectsModel::Entries seeded;
  if (PreferencesStore* prefs = store()) {
    for (EffectType type : kAllEffectTypes) {
      if (!isRememberedDefault(type)) continue;
      const auto stored = prefs->getDouble(userDefaultKey(type));
      if (!stored) continue;
      // A hand-edited or older value out of range is read within the range.
      const double value = EffectTypeExtension::clampToRange(type, *stored);
      // Values equal to the built-in default are left out, so remembered settings that change
      // nothing give an empty model.
      if (value != EffectTypeExtension::defaultValue(type)) seeded.emplace_back(type, value);
    }
  }
  return ImageEffectsModel(std::move(seeded));
}

bool EffectsManager::imageHasEffects(const QString& id) const { return getImageEffects(id).hasEffects(); }

void EffectsManager::applyEffectToImage(const QString& id, EffectType type, double value) {
  // On the first change this also fixes the seeded defaults in the photo's own entry; from then on
  // changed defaults no longer reach it.
  effects_.insert(id, getImageEffects(id).setEffect(type, value));
  saveUserDefault(type, value);
  if (isBorderEffect(type)) getStrokeNotifier(id).bump();
  notifyImageChanged(id);
}

void EffectsManager::applyEffectToAllImages(const QList<ImageItem>& photos, EffectType type, double value) {
  // Every photo is stored before the first counter is bumped, so a listener never sees a
  // half-applied change. The default is then saved once, not per photo.
  for (const ImageItem& photo : photos) effects_.insert(photo.id, getImageEffects(photo.id).setEffect(type, value));
  saveUserDefault(type, value);
  if (isBorderEffect(type)) {
    for (const ImageItem& photo : photos) getStrokeNotifier(photo.id).bump();
  }
  notifyAllChanged();
}

// Unlike the apply methods this leaves the remembered defaults alone, so auto-enhanced values do
// not become defaults for other photos. The stroke counter is bumped in any case, as the border
// values are not compared.
void EffectsManager::setImageEffects(const QString& id, const ImageEffectsModel& model) {
  effects_.insert(id, model);
  notifyImageChanged(id);
  getStrokeNotifier(id).bump();
}

// Creates the counter on first request. It is a child of this manager and is held by pointer, so a
// returned reference survives growth of the hash and is valid as long as the manager. `order` may
// be null when no ordered list is kept.
ChangeCounter& EffectsManager::counterFor(QHash<QString, ChangeCounter*>& counters, QList<ChangeCounter*>* order,
                                          const QString& id) {
  if (ChangeCounter* existing = counters.value(id)) return *existing;
  auto* counter = new ChangeCounter(this);
  counters.insert(id, counter);
  if (order) order->append(counter);
  return *counter;
}

ChangeCounter& EffectsManager::getImageNotifier(const QString& id) {
  return counterFor(imageNotifiers_, &imageNotifierOrder_, id);
}

ChangeCounter& EffectsManager::getStrokeNotifier(const QString& id) { return counterFor(strokeNotifiers_, nullptr, id); }

void EffectsManager::setImageStylePreset(const QString& id, StylePreset preset) {
  stylePresets_.insert(id, preset);
  notifyImageChanged(id);
}

StylePreset EffectsManager::getImageStylePreset(const QString& id) const {
  return stylePresets_.value(id, StylePreset::none);
}

bool EffectsManager::imageHasStylePreset(const QString& id) const {
  return getImageStylePreset(id) != StylePreset::none;
}

void EffectsManager::resetImageStylePreset(const QString& id) {
  stylePresets_.remove(id);
  notifyImageChanged(id);
}

void EffectsManager::resetAllEffectsHard() {
  effects_.clear();
  stylePresets_.clear();
  // Needed along with clearing the map: remembered defaults left in the store would be seeded
  // again at the next read. The counters are kept, since listeners may still hold them.
  clearAllUserDefaults();
  notifyAllChanged();
}

void EffectsManager::resetAllEffectsForNewImport() {
  PreferencesStore* prefs = store();
  // Must be read before the clearing below, which removes this key too. It is written back before
  // the notification, so listeners already read photos with the remembered stroke.
  const std::optional<double> strokeDefault =
      prefs ? prefs->getDouble(userDefaultKey(EffectType::stroke)) : std::nullopt;
  effects_.clear();
  stylePresets_.clear();
  clearAllUserDefaults();
  if (prefs && strokeDefault) prefs->setDouble(userDefaultKey(EffectType::stroke), *strokeDefault);
  notifyAllChanged();
}

void EffectsManager::clearAllUserDefaults() {
  PreferencesStore* prefs = store();
  if (!prefs) return;
  for (EffectType type : kAllEffectTypes) prefs->remove(userDefaultKey(type));
}

void EffectsManager::saveUserDefault(EffectType type, double value) {
  if (!isRememberedDefault(type)) return;
  // Stored as passed; reads clamp it. A refused or failed write keeps the old value.
  if (PreferencesStore* prefs = store()) prefs->setDouble(userDefaultKey(type), value);
}

void EffectsManager::notifyImageChanged(const QString& id) {
  // Looks the counter up without creating one: a photo whose counter was never requested has no
  // listener to tell.
  if (ChangeCounter* counter = imageNotifiers_.value(id)) counter->bump();
  effectsNotifier_.bump();
}

void EffectsManager::notifyAllChanged() {
  effectsNotifier_.bump();
  // A copy: a listener may ask for a new counter while we bump.
  const QList<ChangeCounter*> counters = imageNotifierOrder_;
  for (ChangeCounter* counter : counters) counter->bump();
}

ImageEffectsModel EffectsManager::merged(const QString& id, const EffectValueList& adjustments) const {
  ImageEffectsModel model = getImageEffects(id);
  // Effects not named in `adjustments` keep their current values; if a type occurs twice, the
  // later entry is applied last.
  for (const auto& [type, value] : adjustments) model = model.setEffect(type, value);
  return model;
}

QCoro::Task<std::optional<QString>> EffectsManager::autoEnhanceImage(QString id, QString path, double strength) {
  // The manager may be destroyed while the analysis is awaited; the guarded pointer shows that
  // before any member is used again.
  QPointer<EffectsManager> self(this);
  auto analysing = autoEnhance_->analyze(path, strength);
  const AutoEnhanceAnswer answer = co_await analysing;
  // Tested first and without touching members, so the message is returned even when the manager is
  // gone.
  if (!answer.answered) co_return loc::tr("התמונה לא ענתה בזמן ולא תוקנה: {0}", {fileNameList({path})});
  if (!answer.result || !self) co_return std::nullopt;
  // Read after the analysis, so changes made meanwhile survive.
  self->setImageEffects(id, self->merged(id, answer.result->adjustments));
  co_return answer.result->description;
}

QCoro::Task<QString> EffectsManager::autoEnhanceAllImages(QList<ImageItem> photos, double strength) {
  if (photos.isEmpty()) co_return loc::tr("אין תמונות לתיקון");
  QPointer<EffectsManager> self(this);
  int count = 0;
  QStringList unanswered;
  for (const ImageItem& photo : photos) {
    // `self` is not null here: the loop is left right after the await that finds it gone, and
    // nothing suspends between that test and this line. The photos are analysed one after another.
    auto analysing = self->autoEnhance_->analyze(photo.path, strength);
    const AutoEnhanceAnswer answer = co_await analysing;
    // Leaves the loop instead of the coroutine, so the photos finished so far are still reported.
    if (!self) break;
    if (!answer.answered) unanswered << photo.path;
    // Unanswered photos leave here too, since they carry no result. Of 5 photos with 1 late and 1
    // undecodable, the count is 3 and the late one is listed.
    if (!answer.result) continue;
    self->setImageEffects(photo.id, self->merged(photo.id, answer.result->adjustments));
    ++count;
  }
  const QString done = loc::tr("תוקנו {0} תמונות אוטומטית", count);
  if (unanswered.isEmpty()) co_return done;
  co_return done + QLatin1Char('\n') + loc::tr("תמונות שלא ענו בזמן ולא תוקנו: {0}", {fileNameList(unanswered)});
}
