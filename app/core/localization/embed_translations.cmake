# Compiles the Hebrew-to-English table into the application as bytes:
#   cmake -DINPUT=translations.tsv -DOUTPUT=translations_data.cpp -P embed_translations.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from translations.tsv by embed_translations.cmake; do not edit.
#include <cstddef>

extern const char kTranslationTableData[];
extern const std::size_t kTranslationTableSize;

const char kTranslationTableData[] = {
  ${bytes}'\\0'};
const std::size_t kTranslationTableSize = ${size};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
