// Decoded pictures in sRGB, whatever colour profile their file carries: the
// one colour space the screen, the exported files and the pages are made in.
// Qt applies the profiles it reads (primaries and curves); LittleCMS the rest
// (profiles built of tables, CMYK JPEGs). An untagged picture is sRGB and is
// left as it is.
//
//   QImageReader reader(&device);          // a file or a buffer that can seek
//   QString note;
//   QImage image = pictures::readInSrgb(reader, &note);   // in place of reader.read()
//   if (!note.isEmpty()) log(note);        // a profile that could not be applied
#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace pictures {

// reader.read(), in sRGB. The reader's device must be open and able to seek;
// its position is kept. A CMYK JPEG with a profile is decoded here (at the
// reader's scaled size, turned as the reader would). *note tells of a
// profile that was ignored, once for each distinct profile.
QImage readInSrgb(QImageReader& reader, QString* note = nullptr);

// Turns `image` into sRGB: by its own colour space when Qt set one, else by
// `iccProfile` (empty: sRGB already). False, once for each distinct profile,
// when the profile could not be applied and the picture is left as it is.
bool intoSrgb(QImage& image, const QByteArray& iccProfile);

// The note for a profile that was ignored.
QString ignoredProfileNote();

}  // namespace pictures
