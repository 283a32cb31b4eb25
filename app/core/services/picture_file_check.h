// Whether a photo's file, imported or placed in a collage, can be shown and
// printed as it is: a file that is not a picture the decoder reads (a text
// file named .jpg, a missing file, a pipe), a picture whose header claims more
// pixels, or more memory to decode, than the program allows, a JPEG cut short
// (it decodes with its lower part grey), and a picture stored without
// compression whose file ends before its pixels.
// Blocking: run it on a worker. Its memory stays bounded whatever the file
// claims.
//
//   if (picture_file_check::check(path) == PictureFileProblem::Unreadable) ...
#pragma once

#include <QByteArray>
#include <QString>

enum class PictureFileProblem {
  None,
  Unreadable,  // nothing of it can be decoded
  TooLarge,    // more pixels than PictureDecoder::kMaxPixels, or more memory than
               // PictureDecoder::kDecodeRoomBytes to decode: never decoded
  Incomplete,  // decodes, but part of the picture is missing
  PixelsMissing,  // its file ends before the pixels its header lays out: never decoded
};

namespace picture_file_check {

PictureFileProblem check(const QString& path);

// The same for a JPEG already read whole into memory: Incomplete when it is
// cut short, Unreadable when it is no JPEG.
PictureFileProblem checkJpeg(const QByteArray& bytes);

}  // namespace picture_file_check
