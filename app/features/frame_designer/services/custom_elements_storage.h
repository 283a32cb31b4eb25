// The element pictures the operator uploaded: copies in the documents folder's
// "custom_elements", listed newest first under `frame_designer_custom_elements`.
//
// A damaged stored list loses only what cannot be shown: an entry that does
// not read, or whose file is missing, is left out of `elements` but written
// back unchanged with every later write (so it returns once its file does),
// and a text that is no JSON list at all is kept under its own key before the
// first write replaces it.
#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/core/models/result.h"
#include "app/features/frame_designer/models/element_asset.h"

class PreferencesStore;

class CustomElementsStorage : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPreferenceKey = "frame_designer_custom_elements";

  // Without a store the preferences store registered at each use; without a
  // documents folder the user's known documents folder.
  explicit CustomElementsStorage(PreferencesStore* store = nullptr, QString documentsFolder = {},
                                 QObject* parent = nullptr);
  ~CustomElementsStorage() override;

  QList<ElementAsset> elements() const { return elements_; }

  // Reads the stored list again; never fails (what cannot be read is not listed).
  void load();

  // Copies the file at `sourcePath` into the folder under a new name (the
  // extension taken from `name`, the file's name as the operator chose it)
  // and lists it first. A failure to create the folder, copy or store leaves
  // the list as it was and gives the reason.
  QCoro::Task<Result<ElementAsset>> addFromFile(QSizeF defaultSize, QString name, QString sourcePath);

  // Unlists every asset with this id; the copied file stays.
  Result<void> remove(const QString& id);

 private:
  QString folder() const;
  PreferencesStore* store();
  void ensureLoaded();
  // Writes `next` and the unlisted entries; `elements_` becomes `next` only
  // when the store took it.
  Result<void> persist(QList<ElementAsset> next);
  QString newAssetId() const;

  PreferencesStore* store_;  // given; null: the registry's
  QString documentsFolder_;
  QList<ElementAsset> elements_;
  // Stored entries left out of `elements_`, as they were.
  nlohmann::ordered_json unlisted_ = nlohmann::ordered_json::array();
  // A stored text that is no JSON list, until it is kept aside.
  std::optional<QString> damagedText_;
  bool loaded_ = false;
};
