// One job of the picture metadata workers: size after EXIF orientation, an
// optional JPEG thumbnail and the capture time of a picture file.
//
// Request (QVariantMap): "path" (text, required), "thumb" (flag, default
// true), "longEdge" (integer, 1024), "quality" (integer, 85, clamped to
// 1..100), "skipExif" (flag, false). Reply, always these four keys: "width",
// "height" (int, 0 when unreadable), "thumbBytes" (QByteArray, or null),
// "capturedAtMillis" (qint64, or null when not even the file time is known).
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// Runs on a worker thread; never throws.
QVariantMap imageMetaWorkerFromPath(const QVariantMap& request);

// The reply of a job that produced nothing: 0 x 0, no thumbnail, and
// `capturedAtMillis` when given.
QVariantMap emptyImageMetaReply(std::optional<qint64> capturedAtMillis = std::nullopt);

// A capture-date text of EXIF: "YYYY:MM:DD HH:MM:SS" (trimmed, an optional
// fraction dropped) in local time, else an ISO 8601 date and time (local
// without a zone). nullopt for anything else.
std::optional<QDateTime> parseCaptureDateText(const QString& text);

// The first present, non-empty text of DateTimeOriginal, DateTime and
// DateTimeDigitized in the EXIF of an encoded picture; nullopt when there is
// none or the EXIF cannot be read.
std::optional<QString> readExifCaptureText(const QByteArray& bytes);
