#include "Services/ImagePayloadPreprocessor.h"

#include "Services/ImagePayloadPreparationError.h"
#include "Services/ImageSource.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <cmath>

namespace {

enum class OutputType { png, jpeg };

constexpr const char* pngTypeIdentifier = "image/png";
constexpr const char* jpegTypeIdentifier = "image/jpeg";

// The system's type for an identifier, invalid when it does not know it.
QMimeType typeNamed(std::string_view identifier)
{
    return QMimeDatabase().mimeTypeForName(QString::fromUtf8(identifier.data(), qsizetype(identifier.size())));
}

bool conforms(const QMimeType& type, const char* identifier)
{
    return type.isValid() && type.inherits(QString::fromLatin1(identifier));
}

std::string encode(const QImage& image, OutputType type, double jpegCompressionQuality)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, type == OutputType::png ? "png" : "jpeg");
    if (type == OutputType::jpeg) {
        writer.setQuality(int(std::lround(std::clamp(jpegCompressionQuality, 0.0, 1.0) * 100)));
    }
    if (!writer.write(image)) {
        throw ImagePayloadPreparationError::encodingFailed();
    }
    return encoded.toStdString();
}

} // namespace

PreparedImagePayload ImagePayloadPreprocessor::prepare(std::string_view bytes,
                                                       std::string_view declaredTypeIdentifier) const
{
    if (bytes.empty()) {
        throw ImagePayloadPreparationError::emptyData();
    }
    if (std::int64_t(bytes.size()) > maximumInputBytes_) {
        throw ImagePayloadPreparationError::inputTooLarge(maximumInputBytes_);
    }

    auto source = ImageSource::open(bytes, declaredTypeIdentifier);
    if (!source) {
        throw ImagePayloadPreparationError::invalidImage();
    }
    const std::string& detected = source->detectedTypeIdentifier();
    const QMimeType sourceType = typeNamed(detected.empty() ? declaredTypeIdentifier : std::string_view(detected));

    const QSize size = source->pixelSize();
    const bool passesThrough = (conforms(sourceType, pngTypeIdentifier) || conforms(sourceType, jpegTypeIdentifier))
                               && std::max(size.width(), size.height()) <= maximumPixelDimension_
                               && std::int64_t(bytes.size()) <= maximumOutputBytes_;

    // Decoded even when it passes through: a file whose header is sound but whose pixels
    // are cut off or corrupt is no picture for the provider.
    const QImage image = source->decode(maximumPixelDimension_);
    if (image.isNull()) {
        throw ImagePayloadPreparationError::invalidImage();
    }
    // A small enough PNG or JPEG travels as it is, its metadata (orientation included) too.
    if (passesThrough) {
        return PreparedImagePayload{.data = std::string(bytes), .typeIdentifier = sourceType.name().toStdString()};
    }
    const OutputType outputType =
        conforms(sourceType, pngTypeIdentifier) || conforms(sourceType, "image/tiff") || image.hasAlphaChannel()
            ? OutputType::png
            : OutputType::jpeg;
    std::string encoded = encode(image, outputType, jpegCompressionQuality_);
    if (std::int64_t(encoded.size()) > maximumOutputBytes_) {
        throw ImagePayloadPreparationError::encodingFailed();
    }
    return PreparedImagePayload{.data = std::move(encoded),
                                .typeIdentifier =
                                    outputType == OutputType::png ? pngTypeIdentifier : jpegTypeIdentifier};
}
