#include "app/core/services/picture_file_check.h"

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include <QFile>
#include <QFileInfo>

#include "app/core/services/picture_decoder.h"
#include "base/pictures/picture_file.h"

namespace {

// libjpeg reports errors through callbacks that must not return: they jump
// back to the call that started the work.
struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer is this object's
  std::jmp_buf jump;
  bool cutShort = false;
};

[[noreturn]] void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// The warnings of compressed data that ends or breaks before the picture does:
// the rest of the picture would come out grey. Nothing is printed.
void onMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
      reinterpret_cast<ErrorManager*>(info->err)->cutShort = true;
      break;
    default:
      break;
  }
}

bool tooLarge(qint64 width, qint64 height) { return width * height > PictureDecoder::kMaxPixels; }

// Decodes the whole JPEG at an eighth of its size (cheap: the DCT scaling
// skips most of the work) to learn whether its data reaches the end. A
// progressive JPEG keeps every DCT coefficient of the picture however small
// the output: one that needs more than the decodes' whole room is too large.
// `source` is the whole file in memory, or, when it is null, `file`.
PictureFileProblem decodeJpegSmall(const QByteArray* source, FILE* file) {
  jpeg_decompress_struct info{};
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.emit_message = onMessage;
  std::vector<JSAMPLE> row;
  if (setjmp(errors.jump)) {
    const int code = errors.base.msg_code;
    jpeg_destroy_decompress(&info);
    const bool overBudget = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY;
    return overBudget ? PictureFileProblem::TooLarge : PictureFileProblem::Unreadable;
  }
  jpeg_create_decompress(&info);
  // Past it libjpeg refuses (it has no backing store) instead of allocating.
  info.mem->max_memory_to_use = PictureDecoder::kDecodeRoomBytes;
  if (source) {
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(source->constData()),
                 static_cast<unsigned long>(source->size()));
  } else {
    jpeg_stdio_src(&info, file);
  }
  jpeg_read_header(&info, TRUE);
  if (tooLarge(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return PictureFileProblem::TooLarge;
  }
  info.scale_num = 1;
  info.scale_denom = 8;
  info.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&info);
  row.resize(std::size_t(info.output_width) * std::size_t(info.output_components));
  JSAMPROW rows[1] = {row.data()};
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return errors.cutShort ? PictureFileProblem::Incomplete : PictureFileProblem::None;
}

}  // namespace

namespace picture_file_check {

PictureFileProblem check(const QString& path) {
  // A pipe, a folder or a device is no picture, and opening a pipe waits for
  // a writer that may never come.
  if (!QFileInfo(path).isFile()) return PictureFileProblem::Unreadable;
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(path);
  if (!info) return PictureFileProblem::Unreadable;
  // A file that ends before its pixels is damaged, whatever size it claims.
  if (info->pixelsMissing) return PictureFileProblem::PixelsMissing;
  // A few bytes may claim gigapixels: refused before anything is decoded.
  if (tooLarge(info->storedSize.width(), info->storedSize.height())) return PictureFileProblem::TooLarge;
  // Nor is one whose small decode alone would not fit in the decoder's room
  // (a format read whole before it is scaled, a progressive JPEG).
  const QSize probe = PictureDecoder::fitWithin(info->size, {64, 64});
  if (PictureDecoder::tooLargeToDecode(*info, probe)) return PictureFileProblem::TooLarge;
  if (info->format == "jpeg") {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return PictureFileProblem::Unreadable;
    const qint64 cost = PictureDecoder::decodeBytes(*info, probe);
    if (pictures::readsWholeFirst(file)) {
      // Read whole before the room, then counted in it beside the decode.
      const QByteArray bytes = file.readAll();
      const PictureDecoder::RoomHold room(cost + bytes.size());
      return decodeJpegSmall(&bytes, nullptr);
    }
    // A large one is read as it is decoded, never held whole.
    const std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(QFile::encodeName(path).constData(), "rb"), std::fclose);
    if (!stream) return PictureFileProblem::Unreadable;
    const PictureDecoder::RoomHold room(cost);
    return decodeJpegSmall(nullptr, stream.get());
  }
  // Other formats: a small decode tells whether the pixels can be read at all.
  const QImage small = PictureDecoder::decode(path, {.scaledSize = probe});
  return small.isNull() ? PictureFileProblem::Unreadable : PictureFileProblem::None;
}

PictureFileProblem checkJpeg(const QByteArray& bytes) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(bytes);
  if (!info || info->format != "jpeg") return PictureFileProblem::Unreadable;
  const PictureDecoder::RoomHold room(PictureDecoder::decodeBytes(*info, PictureDecoder::fitWithin(info->size, {64, 64})));
  return decodeJpegSmall(&bytes, nullptr);
}

}  // namespace picture_file_check
