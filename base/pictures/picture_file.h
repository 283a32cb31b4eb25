// A picture file as the program's decodes read it, the application's and the
// host's alike: whole, before the decode takes its part of the room, and
// checked for pixels its file does not hold.
//
//   const std::optional<QByteArray> bytes = pictures::readWhole(path, &why);
//   if (bytes && !pictures::endsBeforeItsPixels(*bytes)) { const pictures::RoomHold hold(cost); ... }
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>

namespace pictures {

// The whole file at `path`. A file on a share that stops answering holds
// only the read, never the room that the other decodes wait for. None, with
// the reason in *error, when it cannot be opened or read, or holds more than
// the whole room (kRoomBytes): no decode could keep it beside its pixels.
std::optional<QByteArray> readWhole(const QString& path, QString* error);

// Whether the picture, stored without compression, ends before the pixels
// its header lays out (base::endsBeforeItsPixels): damaged. `device` is a
// file or a buffer that can seek, read from its start and left where it was.
bool endsBeforeItsPixels(QIODevice& device);
bool endsBeforeItsPixels(const QByteArray& bytes);

// Why a decode refused such a picture.
QString pixelsMissingError();

}  // namespace pictures
