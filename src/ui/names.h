// Names in edit boxes: the lossless mapping of core/names.h between a name's
// bytes and a QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/names.h"

namespace brunsvoll {

inline QString NameToText(std::string_view name) {
  const std::u16string text = DecodeName(name);
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::string TextToName(const QString& text) {
  return EncodeName(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                        static_cast<std::size_t>(text.size())));
}

}  // namespace brunsvoll
