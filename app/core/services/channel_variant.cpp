/*
 * Converts an engine value to a QVariant by visiting the alternative it holds, with the branch
 * chosen at compile time, and calls itself for the items of lists and maps.
 */
#include "app/core/services/channel_variant.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <type_traits>

QVariant channelValueToVariant(const engine::Value& value) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return QVariant();
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>) {
          return QVariant(v);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          // The casts pick the exact QVariant type, so the width survives and isIntegerVariant
          // recognises both integer kinds.
          return QVariant(int(v));
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return QVariant(qint64(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return QString::fromStdString(v);
        } else if constexpr (std::is_same_v<T, engine::Bytes>) {
          // The explicit length keeps zero bytes inside the data, and the constructor copies, so
          // the result does not depend on `v`.
          return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
        } else if constexpr (std::is_same_v<T, engine::ValueList>) {
          QVariantList list;
          list.reserve(qsizetype(v.size()));
          for (const engine::Value& item : v) list.append(channelValueToVariant(item));
          return list;
        } else {
          QVariantMap map;
          // QVariantMap sorts by key, so the result follows key order whatever order `v` had.
          for (const auto& [key, item] : v) map.insert(QString::fromStdString(key), channelValueToVariant(item));
          return map;
        }
      },
      value.variant());
}

bool isIntegerVariant(const QVariant& value) {
  // Tests the stored type and not the number: a double 2.0 or a bool gives false.
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}
