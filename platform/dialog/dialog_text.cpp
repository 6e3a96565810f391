/*
 * Turns raw bytes into a QString: byte for byte as Latin-1, or as UTF-8 where Qt's UTF-8 decoder
 * accepts every byte.
 */
#include "platform/dialog/dialog_text.h"

#include <QStringDecoder>

namespace kavrik::platform {

QString Latin1Text(std::string_view bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

QString Utf8OrLatin1Text(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(view);
    // A single bad sequence sends the whole text to Latin-1.
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(view);
}

}  // namespace kavrik::platform
