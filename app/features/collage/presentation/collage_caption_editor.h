// The editor of the selected collage caption in the settings sidebar: content,
// font, size, bold, colour and delete. It shows the caption it is given and
// reports each change as the one field to change.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/features/collage/models/collage_text_item.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class CollageSwatchRow;
class ToggleSwitch;
class ValueSlider;

class CollageCaptionEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinSize = 0.02;
  static constexpr double kMaxSize = 0.6;

  explicit CollageCaptionEditor(QWidget* parent = nullptr);

  // Shows `caption`; `families` are the fonts offered after the default entry.
  void showCaption(const CollageTextItem& caption, const QStringList& families);

  // One field changed, to be applied to the caption as it is now.
  std::function<void(const CollageTextItem::Changes&)> onChange;
  // A family chosen in the list; none for the default entry.
  std::function<void(std::optional<QString>)> onFontChosen;
  std::function<void()> onDelete;

  // Parts, for tests.
  QPlainTextEdit* contentField() const { return content_; }
  QComboBox* fontList() const { return font_; }
  ValueSlider* sizeSlider() const { return size_; }
  ToggleSwitch* boldSwitch() const { return bold_; }
  CollageSwatchRow* colors() const { return colors_; }
  QPushButton* deleteButton() const { return delete_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  QLabel* contentLabel_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
  QLabel* fontLabel_ = nullptr;
  QComboBox* font_ = nullptr;
  QStringList families_;
  QLabel* sizeLabel_ = nullptr;
  ValueSlider* size_ = nullptr;
  QLabel* boldLabel_ = nullptr;
  ToggleSwitch* bold_ = nullptr;
  QLabel* colorLabel_ = nullptr;
  CollageSwatchRow* colors_ = nullptr;
  QPushButton* delete_ = nullptr;
};
