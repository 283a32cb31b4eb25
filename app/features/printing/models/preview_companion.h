// What the screen that asked for a print adds to its page preview.
#pragma once

#include <QString>
#include <functional>

struct PreviewCompanion {
  // The lines naming what the print leaves out, asked as the preview opens.
  std::function<QString()> leftOut;
  // The preview opens: the screen's own progress steps aside while it shows.
  std::function<void()> opened;
};
