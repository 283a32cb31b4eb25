// The operator's named effect presets, kept in the preferences store under
// `user_effect_presets_v1` as one JSON list.
//
// A damaged stored list loses only what cannot be read: an entry that does not
// parse is left out of the presets but written back with every save, and a
// stored value that is no JSON list at all is kept aside by the store before
// the first save replaces it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

#include "app/core/services/change_counter.h"
#include "app/features/effects/models/user_preset.h"

class PreferencesStore;

class UserPresetsManager : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPreferenceKey = "user_effect_presets_v1";

  // Without a store, the registered preferences store is looked up on first use.
  explicit UserPresetsManager(PreferencesStore* store = nullptr, QObject* parent = nullptr);

  // Reads the stored list once per manager; later calls do nothing.
  void load();
  bool isLoaded() const { return loaded_; }

  // In the order they were added.
  QList<UserPreset> presets() const { return presets_; }

  // Appends a preset named `name` (stored as given) holding a copy of
  // `values`, stores the list and answers the preset. Its id is the current
  // time in milliseconds, moved on past any id already in use.
  UserPreset addPreset(const QString& name, const EffectValueMap& values);
  // Removes every preset with this id and stores the list (also when none had it).
  void deletePreset(const QString& id);

  // Bumped after every save.
  ChangeCounter& presetsNotifier() { return presetsNotifier_; }

 private:
  PreferencesStore* store();
  void save();

  PreferencesStore* store_;
  QList<UserPreset> presets_;
  // Stored entries that did not parse, written back after the presets.
  nlohmann::ordered_json unreadable_ = nlohmann::ordered_json::array();
  bool loaded_ = false;
  ChangeCounter presetsNotifier_;
};
