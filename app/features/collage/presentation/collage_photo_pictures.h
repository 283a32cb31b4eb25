// The pictures the collage canvas shows for its photos: each file decoded at
// its cover size in the cell (device pixels) through DecodedPictureCache, then
// given its previewed effects (colour matrix and blur) on a worker by
// EffectsRenderer. Zooming the photo or the workspace decodes nothing again;
// while a changed picture is prepared the previous one stays shown.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <optional>

#include "app/core/services/decoded_picture_cache.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/rendering/pixel_effects.h"

class CollagePhotoPictures : public QObject {
  Q_OBJECT
 public:
  struct Entry {
    QString id;
    QString path;
    QSizeF pixelSize;  // empty when unknown
    QSizeF content;    // the cell's content area, canvas units
    std::optional<ImageEffectsModel> effects;
  };

  // What the canvas shows of a photo's effects: the colour matrix when it is
  // off the identity by more than 0.0001, and a Gaussian blur of sigma
  // 2 × blur canvas units. Sharpness, vignette and stroke are not shown.
  struct Preview {
    PixelFilter filter;
    double blurUnits = 0;
    bool isNeutral() const { return filter.isNeutral() && !(blurUnits > 0); }
  };
  static Preview previewOf(const std::optional<ImageEffectsModel>& effects);

  // The decode of an entry at `devicePixelRatio`: the cover size in device
  // pixels (each side 1 … 10000), limited on the side the photo's aspect
  // calls for, rounded up to steps so that nearly equal cells share a decode.
  static DecodedPictureCache::FileRequest decodeRequest(const Entry& entry, double devicePixelRatio);

  explicit CollagePhotoPictures(QObject* parent = nullptr);

  // The photos to show now; pictures of photos no longer listed are dropped.
  void sync(const QList<Entry>& entries, double devicePixelRatio);

  // The picture to draw for a photo: none while the first one loads.
  std::optional<QImage> picture(const QString& id) const;
  // The photo's file could not be read or decoded.
  bool isBroken(const QString& id) const;

 signals:
  void updated();

 private:
  struct Held {
    Entry entry;
    QString decodeKey;
    QString failedKey;
    QImage decoded;  // of decodeKey
    QString renderKey;
    QImage shown;
  };
  void refresh(Held& held);
  void onLoaded(const QString& key, const QPixmap& picture);
  void onFailed(const QString& key);
  void onFolderAnswers(const QString& folder);
  void onRendered(const QString& key);

  QHash<QString, Held> held_;
  double devicePixelRatio_ = 1;
};
