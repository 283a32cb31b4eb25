// The progress report of a print preparation or direct print.
#pragma once

#include <QString>
#include <functional>
#include <optional>

// (done, total, stage, detail): the stage is one of the untranslated literals
// "Preparing images", "Creating print pages..." and "Complete"; the detail is
// always none. A callback cancels the work by throwing.
using PrintProgressCallback =
    std::function<void(int current, int total, const QString& stage, const std::optional<QString>& detail)>;
