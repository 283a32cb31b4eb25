// The four margin fields of the print panel: top and bottom, then right and
// left, two to a row from 220 pixels of width, else one under the other.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "app/features/printing/presentation/print_sidebar_state.h"

class MarginField;
class QGridLayout;

class MarginsEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTwoPerRowFrom = 220;
  using Side = PrintSidebarState::MarginSide;

  explicit MarginsEditor(std::function<void(Side, double)> onChanged, QWidget* parent = nullptr);

  // The margins as the panel holds them.
  void setValues(const PageMargins& margins);
  // The texts the panel writes (when it sets the margins itself).
  void setTexts(const PageMargins& margins);

  MarginField* field(Side side) const;
  bool isTwoPerRow() const { return twoPerRow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool twoPerRow);

  // In the order shown: top, bottom, right, left.
  std::array<MarginField*, 4> fields_{};
  QGridLayout* grid_;
  bool twoPerRow_ = false;
};
