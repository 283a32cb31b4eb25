// Lays one child widget out at the cell aspect MagnetSizeManager gives a photo
// of the child's orientation, following the manager's changes while shown.
#pragma once

#include <QPointer>
#include <QWidget>

class MagnetSizeManager;

class MagnetAspect : public QWidget {
  Q_OBJECT
 public:
  // `manager` null: the one of the service registry. The child is reparented.
  MagnetAspect(QWidget* child, bool isLandscape, QWidget* parent = nullptr, MagnetSizeManager* manager = nullptr);

  QWidget* child() const { return child_; }
  bool isLandscape() const { return isLandscape_; }
  void setLandscape(bool isLandscape);
  // Width divided by height at which the child is laid out.
  double aspectRatio() const { return aspect_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void recompute();
  void placeChild();

  QPointer<QWidget> child_;
  bool isLandscape_;
  QPointer<MagnetSizeManager> manager_;
  QMetaObject::Connection subscription_;
  double aspect_ = 1.0;
};
