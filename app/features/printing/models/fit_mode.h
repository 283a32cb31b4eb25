// How a photo is fitted into its cell; every print uses `contain`.
#pragma once

#include <QString>

enum class FitMode { Contain };

// "FitMode.contain"
inline QString toString(FitMode) { return QStringLiteral("FitMode.contain"); }
