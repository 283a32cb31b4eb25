// Whether a picture's file holds the pixels its header claims. A BMP, an
// uncompressed TIFF or a PBM/PGM/PPM whose file ends before them is damaged,
// and cheap to tell so from its header and its length; its decoders would
// first allocate the whole picture claimed (a kilobyte may claim a gigabyte)
// and then fill what is missing with black, or fail. So is a JPEG whose coded
// data is far shorter than the blocks its frame claims take at the least (a
// 12 KB file claiming 14000 x 14000), told from its markers and its length:
// its decoders would fill the picture with grey. Other compressed data and
// other formats are not judged here.
//
//   if (base::endsBeforeItsPixels(bytes.data(), bytes.size())) ...  // damaged
#pragma once

#include <cstdint>
#include <functional>

namespace base {

// Reads up to `size` bytes at `offset` into `into`; returns how many it read.
using ByteReaderAt = std::function<std::int64_t(std::int64_t offset, char* into, std::int64_t size)>;

// True when the file of `fileSize` bytes that `read` reads is a picture
// stored without compression whose pixel data, as its header lays it out,
// would end past the file's end.
bool endsBeforeItsPixels(const ByteReaderAt& read, std::int64_t fileSize);
// The same for a whole file held in memory.
bool endsBeforeItsPixels(const void* data, std::int64_t size);

}  // namespace base
