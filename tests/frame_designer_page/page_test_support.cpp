/*
 * Sets up the designer page for the tests. The first openPage builds the window and the service;
 * later calls reuse both and push another page on top. Creating projects, adding shapes and
 * reading or clearing messages go through those two, so a test has to open a page first.
 */
#include "tests/frame_designer_page/page_test_support.h"

#include <QFileInfo>

#include "app/shared/message_bar.h"
#include "tests/design_canvas/canvas_test_support.h"
#include "tests/support/test_util.h"

namespace pagetest {

ElementAsset asset(const QString& path, QSizeF size) {
  ElementAsset a;
  a.id = a.name = QFileInfo(path).fileName();
  a.assetPath = path;
  a.defaultSize = size;
  return a;
}

void PageTest::SetUp() {
  dialogs_ = &testutil::ScriptedFileDialogs::install();
}

FrameDesignerPage* PageTest::openPage(bool english, QSize size) {
  if (!window_) {
    window_ = std::make_unique<testutil::AppWindow>(english, size);
    window_->root->push(new QWidget());
    service_ = std::make_unique<FrameDesignerService>(&store_, dir_.path());
  }
  auto* page = new FrameDesignerPage(service_.get());
  window_->root->push(page);
  testutil::pump(50);
  return page;
}

void PageTest::createProject(FrameTemplateType type) {
  for (const FrameTemplate& t : service_->availableTemplates()) {
    if (t.type == type) service_->createNewProject(t);
  }
}

// An empty text element goes in first so that the service supplies the id; the shape then replaces
// it under that id through updateElement. A project has to be current.
QString PageTest::addShape(QRectF box, QRgb color) {
  service_->addTextElement(QString(), {}, 0xFFFFFFFF, std::nullopt, 0);
  const DesignerElement e = canvastest::shape(service_->currentProject()->elements.last().id, box, color);
  service_->updateElement(e);
  return e.id;
}

QString PageTest::message() const {
  MessageBar* bar = MessageBar::current(window_->root);
  return bar && bar->isVisible() ? bar->text() : QString();
}

void PageTest::clearMessage() {
  if (MessageBar* bar = MessageBar::current(window_->root)) bar->hide();
}

}  // namespace pagetest
