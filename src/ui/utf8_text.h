// The log's UTF-8 text as a QString and back.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace brunsvoll {

inline QString Utf8ToText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string TextToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace brunsvoll
