#include "setup/wizard/setup_text.h"

#include <QStringDecoder>

namespace kavrik::setup::wizard {

QString FromSetupText(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A byte-order mark is shown too: nothing of the file is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(view);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(view);
}

std::string ToSetupText(const QString& text) { return text.toStdString(); }

QString FileTextForDisplay(std::string_view bytes) {
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines += '\n';
        } else {
            lines += bytes[i];
        }
    }
    return FromSetupText(lines);
}

}  // namespace kavrik::setup::wizard
