#include "DoubleCopyKit/CopiedTextFingerprint.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

namespace CopiedTextFingerprint {

std::string make(std::string_view text)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                                       QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

} // namespace CopiedTextFingerprint
