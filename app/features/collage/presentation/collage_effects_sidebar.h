// The panel at the collage workspace's right edge where the operator sets the
// effects of the photo in the selected cell: sliders over each effect's own
// range and a greyscale switch, each change stored at once through
// CollageService. Opening slides it in from the right.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/features/effects/models/effect_type.h"
#include "app/features/effects/models/image_effects_model.h"

class CollageService;
class ElidedLabel;
class GrayscaleToggle;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ValueSlider;

class CollageEffectsSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kSlideMs = 250;

  explicit CollageEffectsSidebar(CollageService& service, QWidget* parent = nullptr);

  // Shows the panel sliding in, or removes it at once.
  void setOpen(bool open);
  bool isOpen() const { return open_; }
  // Run by both close buttons.
  std::function<void()> onClose;

  // The slider of an effect, for the owner's tests and focus handling.
  ValueSlider* slider(EffectType effect) const;
  GrayscaleToggle* grayscaleToggle() const { return grayscale_; }
  // "Row r, column c" of the selected cell under the title; hidden without a selection.
  QLabel* cellLabel() const { return cellLabel_; }

  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row {
    EffectType effect;
    const char* label;
    QLabel* title = nullptr;
    ValueSlider* slider = nullptr;
  };
  struct Section {
    const char* title;
    QLabel* label = nullptr;
  };

  std::optional<std::pair<int, int>> selection() const;
  ImageEffectsModel model() const;
  void setEffect(EffectType effect, double value);
  void resetAll();
  void refresh();
  void retranslate();
  void applyTheme();
  void close();

  QPointer<CollageService> service_;
  bool open_ = false;
  QWidget* panel_;  // slides inside the sidebar's own rectangle
  QPropertyAnimation* slide_;
  ElidedLabel* title_;
  QLabel* cellLabel_;
  QToolButton* headerClose_;
  QStackedWidget* body_;
  QLabel* hint_;
  QList<Section> sections_;
  QList<Row> rows_;
  GrayscaleToggle* grayscale_;
  QPushButton* resetAll_;
  QPushButton* footerClose_;
};
