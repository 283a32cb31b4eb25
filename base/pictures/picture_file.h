// A picture file as the program's decodes read it, the application's and the
// host's alike: checked for pixels its file does not hold.
//
//   if (pictures::endsBeforeItsPixels(file)) ...  // damaged: not decoded
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace pictures {

// Whether the picture, stored without compression, ends before the pixels
// its header lays out (base::endsBeforeItsPixels): damaged. `device` is a
// file or a buffer that can seek, read from its start and left where it was.
bool endsBeforeItsPixels(QIODevice& device);
bool endsBeforeItsPixels(const QByteArray& bytes);

// Why a decode refused such a picture.
QString pixelsMissingError();

}  // namespace pictures
