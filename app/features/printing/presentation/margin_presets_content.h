// The body of the margin presets dialog: the built-in printer presets, the
// save-to-printer check box, the operator's presets with their delete
// buttons and the button that adds one from the current margins. It reads
// and changes the panel state; a chosen preset closes the dialog first.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

#include "app/features/printing/presentation/print_sidebar_state.h"

class AppDialog;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class MarginPresetsContent : public QWidget {
  Q_OBJECT
 public:
  struct BuiltIn {
    const char* line;  // shown through loc::tr
    const char* name;
    PageMargins margins;
  };
  static const QList<BuiltIn>& builtIns();

  // `close` closes the dialog that holds the content.
  MarginPresetsContent(PrintSidebarState* state, std::function<void()> close, QWidget* parent = nullptr);

  // A built-in preset (by index) or the operator's preset (by id) chosen.
  void chooseBuiltIn(int index);
  void chooseUserPreset(const QString& id);
  // Asks for a name, then adds a preset from the current margins.
  QCoro::Task<void> addPreset();

  QCheckBox* saveCheck() const { return saveCheck_; }
  QLabel* noPrinterText() const { return noPrinter_; }
  QLabel* emptyText() const { return empty_; }
  QWidget* userList() const { return userList_; }
  QPushButton* addButton() const { return add_; }
  QList<QPushButton*> builtInButtons() const { return builtInButtons_; }
  // The delete buttons of the operator's presets, in the stored order.
  QList<QPushButton*> deleteButtons() const;
  // The name dialog while it is open.
  AppDialog* nameDialog() const;

 private:
  void refresh();
  void rebuildUserList();
  bool saveToPrinter() const;

  QPointer<PrintSidebarState> state_;
  std::function<void()> close_;
  QList<QPushButton*> builtInButtons_;
  QCheckBox* saveCheck_;
  QLabel* noPrinter_;
  QLabel* empty_;
  QScrollArea* scroll_;
  QWidget* userList_;
  QVBoxLayout* userRows_;
  QPushButton* add_;
  QList<UserMarginPreset> shown_;
  QPointer<AppDialog> nameDialog_;
};
