// The strip under the title bar with a batch's main actions: upload, frame
// types, faces, effects, magnet size, reset copies and enlargements. It keeps
// no state: its owner gives it new values with setParams, and it redraws in
// place only the parts whose values changed.
#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QSpacerItem;
class QLabel;
class QPushButton;
class QScrollArea;

struct HomeControlBarParams {
  // One chip per frame type, made by the home screen; the bar owns them from
  // then on and deletes those that a later setParams no longer lists. A new
  // set whose frame chips show what the shown ones do (kind, selection, mark,
  // text, badge) is deleted instead and the shown chips stay.
  QList<QWidget*> frameTypeButtons;
  std::function<void()> onUploadImages;
  std::function<void()> onDetectFaces;
  bool effectsPanelOpen = false;
  std::function<void()> onToggleEffects;
  std::function<void()> onChooseMagnetSize;
  QString magnetSizeLabel;
  std::function<void()> onResetCopies;
  bool hasImages = false;
  std::function<void()> onOpenStarred;
  int starredCount = 0;
};

class HomeControlBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kStarredAmber = 0xFFFFA000;

  explicit HomeControlBar(HomeControlBarParams params, QWidget* parent = nullptr);

  void setParams(HomeControlBarParams params);

  // For tests and screenshots.
  QPushButton* uploadButton() const { return upload_; }
  QPushButton* facesButton() const { return faces_; }
  QPushButton* effectsButton() const { return effects_; }
  QPushButton* magnetSizeButton() const { return magnet_; }
  QPushButton* resetCopiesButton() const { return resetCopies_; }
  QPushButton* starredButton() const { return starred_; }
  QLabel* framesLabel() const { return framesLabel_; }
  // The row's items from its start, separators included (object name "separator").
  QList<QWidget*> rowItems() const;
  // The colour the reset-copies icon is drawn in.
  QColor resetCopiesIconColor() const { return resetIconColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The language and the theme colours the parts are drawn in.
  struct Look {
    bool english = false;
    QList<QRgb> colours;
    bool operator==(const Look&) const = default;
  };
  Look look() const;

  void build();
  // Texts, icons and colours of every part, for the language and theme now.
  void restyle();
  void showEffects();
  void showMagnetSize();
  void showResetCopies();
  void showStarred();
  void showChips(QList<QWidget*> chips);
  void fitHeight();
  // A gap of `width` pixels that narrows with the others when the row is too wide.
  void addGap(QHBoxLayout* row, int width);

  HomeControlBarParams params_;
  QScrollArea* scroll_ = nullptr;
  QWidget* row_ = nullptr;
  QHBoxLayout* chipRow_ = nullptr;
  QPushButton* upload_ = nullptr;
  QPushButton* faces_ = nullptr;
  QPushButton* effects_ = nullptr;
  QPushButton* magnet_ = nullptr;
  QPushButton* resetCopies_ = nullptr;
  QPushButton* starred_ = nullptr;
  QLabel* framesLabel_ = nullptr;
  QList<std::pair<QSpacerItem*, int>> gaps_;  // with their full widths
  QColor resetIconColor_;
  Look drawnLook_;
  // Language and theme changes restyle on the next turn of the event loop,
  // once Qt has finished walking the widgets to repolish them.
  QTimer restyleLater_;
};
