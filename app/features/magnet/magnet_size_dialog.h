// The modal dialog in which the operator picks the magnet size from the
// built-in and custom sizes, defines a custom size and deletes custom sizes.
//
//   MagnetSizeDialog::open(this, {.onSizeSelected = [](const MagnetSizeModel& s) {...},
//                                 .updateCurrentSize = true});
// "בחר גודל" makes the selection current (when asked), calls onSizeSelected
// and closes with the selection as chosenSize(); cancel closes without one.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/features/magnet/magnet_size_model.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class MagnetSizeManager;

class MagnetSizeDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 500;
  static constexpr int kMaxHeight = 600;
  static constexpr int kWindowMargin = 24;
  static constexpr int kMessageMs = 2000;

  struct Options {
    // The size selected at first; the manager's current size when absent.
    std::optional<MagnetSizeModel> initialSize;
    std::function<void(const MagnetSizeModel&)> onSizeSelected;
    // Make the chosen size current before onSizeSelected.
    bool updateCurrentSize = false;
  };

  enum class Field { Name, Width, Height };

  // `manager` null: the one of the service registry.
  MagnetSizeDialog(Options options, QWidget* parent = nullptr, MagnetSizeManager* manager = nullptr);

  // Shows a new dialog modally over the window of `parent`; it deletes itself when closed.
  static MagnetSizeDialog* open(QWidget* parent, Options options);

  const MagnetSizeModel& selectedSize() const { return selected_; }
  // The confirmed size, once the dialog closed with one.
  const std::optional<MagnetSizeModel>& chosenSize() const { return chosen_; }
  bool isFormMode() const { return formMode_; }

  // Parts, for the screens' tests.
  QWidget* row(const QString& sizeId) const { return rows_.value(sizeId); }
  QAbstractButton* deleteButton(const QString& sizeId) const;
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* addButton() const { return add_; }
  QAbstractButton* backButton() const { return back_; }
  QLineEdit* field(Field field) const;
  // The validation message under a field; empty when it passed or was not checked.
  QString fieldError(Field field) const;
  QString titleText() const;

  // "{0} ס״מ" with the name for built-in sizes, "{0}x{1} ס״מ" with the sides
  // (one decimal, a trailing ".0" dropped) for custom ones.
  static QString rowLabel(const MagnetSizeModel& size);
  static QString sideText(double cm);
  // The input filter of the side fields: the leading part of `text` that is
  // digits, at most one point, digits.
  static QString numericPrefix(const QString& text);
  // The check of a side field; empty when it passes. `isWidth` picks the texts.
  static QString validateSide(const QString& text, bool isWidth);

  void select(const MagnetSizeModel& size);
  void enterFormMode();
  void leaveFormMode();
  void confirm();
  void save();
  // Asks, then deletes the custom size.
  void requestDelete(const MagnetSizeModel& size);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build();
  void rebuild();
  void rebuildRows();
  void retranslate();
  void fitToWindow();
  void clearForm();
  void setFieldError(Field field, const QString& message);
  void showMessage(const QString& text);
  MagnetSizeManager* manager() const;

  Options options_;
  QPointer<MagnetSizeManager> manager_;
  MagnetSizeModel selected_;
  std::optional<MagnetSizeModel> chosen_;
  bool formMode_ = false;

  QWidget* header_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* listPage_ = nullptr;
  QVBoxLayout* rowsColumn_ = nullptr;
  QWidget* formPage_ = nullptr;
  QPushButton* add_ = nullptr;
  QLabel* addText_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLabel* widthLabel_ = nullptr;
  QLabel* heightLabel_ = nullptr;
  QLabel* nameError_ = nullptr;
  QLabel* widthError_ = nullptr;
  QLabel* heightError_ = nullptr;
  QLabel* guideTitle_ = nullptr;
  QLabel* guideText_ = nullptr;
  QHash<QString, QWidget*> rows_;
};
