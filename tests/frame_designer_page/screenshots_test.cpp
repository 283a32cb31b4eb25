// Screenshots of the frame designer screen for a look by eye: the template
// choice, the design interface with a selected text on both tabs and the
// eyedropper dialog, in Hebrew and English.
#include "app/features/frame_designer/presentation/colour_sampling_dialog.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "tests/frame_designer_page/page_test_support.h"

using namespace pagetest;

namespace {

class FrameDesignerScreenshots : public PageTest {
 protected:
  // Returns void because ASSERT_TRUE leaves the function on failure, which also skips the
  // screenshots that follow. The language ends each file name, as in frame_designer_templates_en,
  // so the Hebrew and English runs do not overwrite each other.
  void shoot(bool english) {
    const QString language = english ? QStringLiteral("en") : QStringLiteral("he");
    FrameDesignerPage* page = openPage(english);
    testutil::pump(100);
    testutil::saveScreenshot(window_->root, QStringLiteral("frame_designer_templates_") + language);

    createProject(FrameTemplateType::portrait);
    addShape({300, 400, 500, 300}, 0xFF1E88E5);
    page->addTextToCanvas(english ? QStringLiteral("Mazal Tov") : QStringLiteral("מזל טוב"), {}, 0, 0xFFFFFFFF);
    // The page may not have its canvas yet, or the canvas may still suppress input, so the design
    // is photographed only once both conditions are met.
    ASSERT_TRUE(testutil::waitUntil([&] { return page->canvas() && !page->canvas()->isInputSuppressed(); }));
    testutil::pump(100);
    testutil::saveScreenshot(window_->root, QStringLiteral("frame_designer_design_") + language);
    page->showElementsTab(false);
    testutil::pump(50);
    testutil::saveScreenshot(window_->root, QStringLiteral("frame_designer_text_tab_") + language);

    // The pick is started and not waited for, since the dialog has to be photographed while it is
    // still open. The resulting colour is discarded.
    std::optional<QRgb> unused;
    page->pickColorFromFrame().then([&unused](std::optional<QRgb> colour) { unused = colour; });
    auto* dialog = shownDialog<ColourSamplingDialog>("colourSamplingDialog");
    ASSERT_TRUE(dialog);
    testutil::pump(50);
    testutil::saveScreenshot(dialog, QStringLiteral("frame_designer_sampling_") + language);
    // Closes the dialog without accepting a colour, so it is not left open when the test ends.
    dialog->reject();
  }
};

TEST_F(FrameDesignerScreenshots, Hebrew) { shoot(false); }
TEST_F(FrameDesignerScreenshots, English) { shoot(true); }

}  // namespace
