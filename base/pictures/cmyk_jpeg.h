// Decoding a CMYK JPEG that carries a colour profile into sRGB: Qt's reader
// turns such inks into RGB by a rule of thumb that ignores the profile.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pictures {

// The whole JPEG `bytes`, of four components with the profile `iccProfile`,
// decoded in its stored orientation as sRGB (Format_RGB32), reduced while
// decoding and then scaled smoothly to `scaledSize` when that is valid.
// Samples are inverted when `adobe` (Adobe's marker). Null when it cannot be
// decoded or the profile cannot be applied.
QImage decodeCmykJpeg(const QByteArray& bytes, const QByteArray& iccProfile, bool adobe, QSize scaledSize = {});

}  // namespace pictures
