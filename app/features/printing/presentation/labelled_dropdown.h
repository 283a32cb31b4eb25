// A dropdown with its caption above it, as the print panel's controls use
// it. It shows the entries and the current one it is given and reports the
// entry the operator picks; it never changes its current entry by itself.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;

class LabelledDropdown : public QWidget {
  Q_OBJECT
 public:
  LabelledDropdown(const QString& caption, std::function<void(int)> onPicked, QWidget* parent = nullptr);

  // Refills the list only when the texts differ, so an open list survives a redraw.
  void setEntries(const QStringList& texts);
  // -1: no current entry.
  void setCurrent(int index);

  QComboBox* comboBox() const { return combo_; }
  // The current entry as the box draws it: cut with an ellipsis at its end when too long.
  QString shownText() const;
  QLabel* caption() const { return caption_; }

 private:
  std::function<void(int)> onPicked_;
  QLabel* caption_;
  QComboBox* combo_;
  QStringList texts_;
  int current_ = -1;
};
