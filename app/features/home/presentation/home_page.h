// The main screen of the application, the "/home" route: photo grid beside
// the print panel, the effects panel over it, the title bar, the control and
// status bars. Everything it remembers lives in its HomePageState.
#pragma once

#include <QWidget>
#include <memory>

#include "app/shared/window_actions.h"

class HomePageState;

class HomePage : public QWidget {
  Q_OBJECT
 public:
  // `windowActions` null: the title bar acts on the page's own window.
  explicit HomePage(std::shared_ptr<WindowActions> windowActions = nullptr, QWidget* parent = nullptr);

  HomePageState* state() const { return state_; }

 private:
  HomePageState* state_;
};
