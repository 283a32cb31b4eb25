// The thin bar under the home screen's photo grid: photo, copy and frame
// counts, three quick effect sliders (on the photo whose effects are open, or
// on every photo), today's printed pages and the version text.
//
// While it exists it follows the effects manager and the print progress, so
// changes made elsewhere move its sliders. Its parts are made once; new values
// change only the parts they touch.
#pragma once

#include <QFont>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/features/effects/models/effect_type.h"

class EffectsManager;
class ElidedLabel;
class MiniEffectSlider;
class QLabel;

struct HomeStatusBarParams {
  // ImageManager::getStatistics(); a missing key counts as 0.
  QList<QPair<QString, int>> statistics;
  QString versionText;
  // The photo whose effects are open; none: all photos.
  std::optional<QString> selectedImageId;
  std::function<void()> onChanged;
};

class HomeStatusBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 40;

  explicit HomeStatusBar(HomeStatusBarParams params, QWidget* parent = nullptr);
  ~HomeStatusBar() override;

  void setParams(HomeStatusBarParams params);

  // The value a slider shows: the selected photo's, else the first photo's that
  // is not the default, else the default.
  double currentEffectValue(EffectType effect) const;
  void handleEffectChanged(EffectType effect, double value);

  // For tests and screenshots.
  static constexpr int kMinSliderWidth = 130;

  QList<MiniEffectSlider*> sliders() const { return hasPhotos() ? sliders_ : QList<MiniEffectSlider*>(); }
  QLabel* readyTag() const { return ready_; }
  ElidedLabel* countsLabel() const { return hasPhotos() ? counts_ : nullptr; }  // null without photos
  QLabel* todayLabel() const;  // null while the statistics are not loaded
  QLabel* versionLabel() const { return version_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The language, theme colours and font the parts are drawn in.
  struct Look {
    bool english = false;
    QList<QRgb> colours;
    QFont font;
    bool operator==(const Look&) const = default;
  };
  Look look() const;

  void build();
  // Texts and colours of every part, for the language and theme now.
  void restyle();
  void showCounts();
  void showSliders();
  void showToday();
  // The sliders narrow (to kMinSliderWidth) before the counts are cut.
  void fitSliders();
  QStringList photoIds() const;
  int statistic(const QString& key) const;
  bool hasPhotos() const { return statistic(QStringLiteral("totalImages")) > 0; }

  HomeStatusBarParams params_;
  EffectsManager* effects_ = nullptr;
  QList<QMetaObject::Connection> subscriptions_;
  QList<MiniEffectSlider*> sliders_;
  // The photos, in order, whose effects the sliders show: their values are
  // worked out again only when these, the selection or the effects change.
  QStringList sliderPhotos_;
  QLabel* ready_ = nullptr;
  ElidedLabel* counts_ = nullptr;
  QLabel* todayIcon_ = nullptr;
  QLabel* today_ = nullptr;
  QLabel* version_ = nullptr;
  Look drawnLook_;
  // Language and theme changes restyle on the next turn of the event loop,
  // once Qt has finished walking the widgets to repolish them.
  QTimer restyleLater_;
};
