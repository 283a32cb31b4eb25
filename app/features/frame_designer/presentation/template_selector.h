// The frame templates a design can start from, as a grid of cards; a tapped
// card reports its template and the selector changes nothing itself.
#pragma once

#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/features/frame_designer/models/frame_template.h"

class QLabel;
class QScrollArea;
class TemplateCard;

class TemplateSelector : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 3;
  static constexpr int kSpacing = 16;
  static constexpr double kCellRatio = 0.8;  // width / height

  // Bounded: the grid fills the rest of the height and scrolls. Unbounded: the
  // grid is as tall as its rows and the page around it scrolls.
  enum class Height { Bounded, Unbounded };

  TemplateSelector(QList<FrameTemplate> templates, std::function<void(const FrameTemplate&)> onTemplateSelected,
                   Height height = Height::Unbounded, QWidget* parent = nullptr);

  void setTemplates(QList<FrameTemplate> templates);
  const std::optional<QString>& hoveredId() const { return hoveredId_; }
  QList<TemplateCard*> cards() const { return cards_; }
  QScrollArea* scrollArea() const { return scroll_; }

  // "1875×2500": whole numbers, fractional parts cut off.
  static QString sizeLabel(QSizeF size);
  // The size as the card shows it, read left to right in either language.
  static QString sizeText(QSizeF size);

  enum class Preview { Vector, Picture, Placeholder };
  static Preview previewKind(const FrameTemplate& frame);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TemplateCard;
  void setHovered(std::optional<QString> id);
  void layoutCards();

  QList<FrameTemplate> templates_;
  std::function<void(const FrameTemplate&)> onTemplateSelected_;
  std::optional<QString> hoveredId_;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_;
  QList<TemplateCard*> cards_;
};

// One card of the selector: preview above, name, kind and size below.
class TemplateCard : public QWidget {
  Q_OBJECT
 public:
  TemplateCard(const FrameTemplate& frame, TemplateSelector* selector);

  const FrameTemplate& frameTemplate() const { return frame_; }
  bool isHovered() const;
  QRectF previewRect() const;
  // Moves the frame towards the hovered or the plain look over 200 ms.
  void animateHover();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintPreview(QPainter& painter, const QRectF& box);
  // The decoded picture once the shared cache has it, at the size `box`
  // shows it (in device pixels); asks for it before.
  QPixmap picture(const QSizeF& box);

  FrameTemplate frame_;
  TemplateSelector* selector_;
  QString pictureKey_;
  QVariantAnimation hover_;
};
