#include "Services/ImageDataURLEncoder.h"

#include "Services/ImagePayloadPreparationError.h"

#include <QByteArray>
#include <QMimeDatabase>
#include <QMimeType>

std::string ImageDataURLEncoder::encode(const PreparedImagePayload& payload)
{
    // The system's name for the type, so that an alias such as "image/pjpeg" is written as "image/jpeg".
    const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(payload.typeIdentifier));
    const QString mimeType = type.isValid() ? type.name() : QString();
    if (mimeType != QLatin1String("image/png") && mimeType != QLatin1String("image/jpeg")) {
        throw ImagePayloadPreparationError::encodingFailed();
    }
    const QByteArray base64 = QByteArray::fromRawData(payload.data.data(), qsizetype(payload.data.size())).toBase64();
    return "data:" + mimeType.toStdString() + ";base64," + base64.toStdString();
}
