// Holds the current magnet size, the operator's own sizes and the cell aspect
// the print panel imposes on the photo cells; stores the first two.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/features/magnet/magnet_size_model.h"

class PreferencesStore;

class MagnetSizeManager : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kCurrentSizeKey = "current_magnet_size";
  static constexpr const char* kCustomSizesKey = "custom_magnet_sizes";

  // The default size, no custom sizes, no cell aspect. The preferences store
  // is looked up in the service registry when needed.
  explicit MagnetSizeManager(QObject* parent = nullptr);

  // Loads the stored current size and custom sizes. The two are independent:
  // a damaged current size does not cost the custom list, and a custom entry
  // that does not parse is left out alone (and kept in the store); a current
  // size that does not read is kept aside in the store before a new choice
  // replaces it. Does not notify.
  void init();

  const MagnetSizeModel& currentSize() const { return current_; }
  // The built-in sizes in table order, then the custom sizes in the order added.
  QList<MagnetSizeModel> availableSizes() const;
  QList<MagnetSizeModel> customSizes() const { return custom_; }
  bool isPredefinedSize(const MagnetSizeModel& size) const;
  std::optional<double> previewCellAspect() const { return previewCellAspect_; }

  // Makes `size` current, clears the cell aspect, stores it and notifies; when
  // the store refuses, the size stays current but nobody is notified.
  void setCurrentSize(const MagnetSizeModel& size);

  // A custom size, or std::invalid_argument with the translated reason. Both
  // sides must lie within 1..50 cm.
  static MagnetSizeModel createCustomSize(const QString& name, double widthCm, double heightCm);

  // Adds the size unless a custom size of the same sides (within 0.01 cm) exists.
  void addCustomSize(const MagnetSizeModel& size);
  // Removes every custom size with this id; the default size becomes current
  // when it was the current one.
  void removeCustomSize(const QString& id);

  // A positive aspect sets the override, anything else clears it; changes
  // below 0.001 are ignored.
  void setPreviewCellAspect(std::optional<double> aspect);
  // Width divided by height of the cell that shows a photo of this orientation.
  double effectiveAspectForImage(bool isLandscape) const;

 signals:
  void changed();

 private:
  PreferencesStore* store() const;
  void storeCustomSizes();

  MagnetSizeModel current_;
  QList<MagnetSizeModel> custom_;
  // Stored entries that did not parse: written back with every save, so a
  // damaged entry is never silently dropped from the store.
  QStringList unreadableCustomEntries_;
  std::optional<double> previewCellAspect_;
};
