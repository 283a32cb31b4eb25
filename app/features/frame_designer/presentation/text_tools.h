// The designer's side panel for texts: adds a text with the chosen look, and
// while a text element is selected applies every change to it at once.
#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "app/features/frame_designer/models/designer_element.h"
#include "app/features/frame_designer/models/element_text_style.h"

class AppDialog;
class FontResolver;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SystemFontsService;
class ToggleSwitch;
class ValueSlider;

class TextTools : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(QString text, ElementTextStyle style, double strokeWidth, QRgb strokeColor)> onAddText;
    std::function<void(QString id, QString text)> onTextChanged;
    std::function<void(QString id, ElementTextStyle style)> onStyleChanged;
    std::function<void(QString id, double strokeWidth, QRgb strokeColor)> onStrokeChanged;
    // A colour sampled from the frame, or none.
    std::function<QCoro::Task<std::optional<QRgb>>()> onPickColor;
  };
  enum class Align { right, centre, left };

  static constexpr const char* kDefaultFamily = "Assistant";
  static const QList<QRgb>& textPalette();
  static const QList<QRgb>& strokePalette();
  static const QList<std::pair<const char*, double>>& quickSizes();

  // Without `fonts` or `resolver` the registered services are used.
  TextTools(Callbacks callbacks, std::optional<DesignerElement> selectedElement, QWidget* parent = nullptr,
            SystemFontsService* fonts = nullptr, FontResolver* resolver = nullptr);

  // Reloads the panel's values when the element differs from the one before.
  void setSelectedElement(std::optional<DesignerElement> element);

  // The menu family a stored family name stands for.
  static QString matchFontFamily(const QString& name, const QStringList& systemFonts);

  QString fontFamily() const { return fontFamily_; }
  double fontSize() const { return fontSize_; }
  QRgb textColour() const { return textColour_; }
  int fontWeight() const { return fontWeight_; }
  bool italic() const { return italic_; }
  Align textAlign() const { return textAlign_; }
  double strokeWidth() const { return strokeWidth_; }
  QRgb strokeColour() const { return strokeColour_; }
  QStringList systemFonts() const { return systemFonts_; }
  // The web families that can be drawn, then the installed ones.
  QStringList fontMenuOrder() const;
  ElementTextStyle currentTextStyle() const;

  void addNewText();
  QCoro::Task<void> chooseFont(QString family);
  QCoro::Task<void> showColourDialog(bool stroke);
  QCoro::Task<void> pickColourFromFrame();

 private:
  QWidget* buildAddOrEditSection();
  QWidget* buildFontSelector();
  QWidget* buildSizeSelector();
  QWidget* buildColourSelector();
  QWidget* buildStrokeSelector();
  QWidget* buildStyleSelector();
  QWidget* buildAlignSelector();
  QWidget* palette(const QList<QRgb>& colours, bool stroke);
  QCoro::Task<void> loadSystemFonts();
  bool textSelected() const;
  void updateFromSelectedElement();
  void updateTextStyle();
  void updateStroke();
  void refresh();
  void fillFontMenu();
  FontResolver* resolver() const;
  QStringList webFonts() const;

  Callbacks callbacks_;
  std::optional<DesignerElement> selected_;
  SystemFontsService* fonts_;
  FontResolver* resolver_;

  QString fontFamily_ = QString::fromLatin1(kDefaultFamily);
  double fontSize_ = 80;
  QRgb textColour_ = 0xFF000000;
  int fontWeight_ = 400;
  bool italic_ = false;
  Align textAlign_ = Align::centre;
  double strokeWidth_ = 0;
  QRgb strokeColour_ = 0xFFFFFFFF;
  QStringList systemFonts_;
  std::pair<QString, QStringList> menuShows_;  // chosen family and items the menu holds

  QLabel* sectionHeading_;
  QPlainTextEdit* field_;
  QPushButton* addButton_;
  QToolButton* fontButton_;
  QLabel* sizeValue_;
  ValueSlider* sizeSlider_;
  QList<QPushButton*> quickSizeButtons_;
  QPushButton* textColourButton_;
  QPushButton* strokeColourButton_;
  ToggleSwitch* strokeSwitch_;
  QWidget* strokeDetails_;
  QLabel* strokeValue_;
  ValueSlider* strokeSlider_;
  QPushButton* boldButton_;
  QPushButton* italicButton_;
  QList<QPushButton*> alignButtons_;
  QList<QWidget*> swatches_;
};
