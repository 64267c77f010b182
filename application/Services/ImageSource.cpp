#include "Services/ImageSource.h"

#include "Services/HeifLibrary.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

class ImageSource::Reader {
public:
    virtual ~Reader() = default;
    virtual QImage decode(QSize scaledSize) = 0;

    std::string detectedTypeIdentifier;
    QSize pixelSize;
};

namespace {

// The MIME type of each format Qt's readers name, from the MIME types they declare.
std::string mimeTypeOfQtFormat(const QByteArray& format)
{
    static const auto mimeTypesByFormat = [] {
        std::vector<std::pair<QByteArray, QByteArray>> pairs;
        for (const QByteArray& mimeType : QImageReader::supportedMimeTypes()) {
            for (const QByteArray& name : QImageReader::imageFormatsForMimeType(mimeType)) {
                pairs.emplace_back(name, mimeType);
            }
        }
        return pairs;
    }();
    const QByteArray lowerFormat = format.toLower();
    for (const auto& [name, mimeType] : mimeTypesByFormat) {
        if (name == lowerFormat) {
            return mimeType.toStdString();
        }
    }
    return {};
}

QMimeType knownMimeType(std::string_view identifier)
{
    return QMimeDatabase().mimeTypeForName(QString::fromUtf8(identifier.data(), qsizetype(identifier.size())));
}

// The longest side of a square image within the decoding limit.
int longestSquareSide()
{
    return int(std::sqrt(double(ImageSource::maximumDecodedBytes / 4)));
}

bool fitsDecodingLimit(QSize size, std::size_t encodedBytes)
{
    if (size.width() <= 0 || size.height() <= 0) {
        return false;
    }
    const std::int64_t decodedBytes = std::int64_t(size.width()) * size.height() * 4;
    const std::int64_t proportionateBytes =
        std::int64_t(std::min<std::size_t>(encodedBytes, ImageSource::maximumDecodedBytes))
        * ImageSource::decodedBytesPerEncodedByte;
    return decodedBytes <= ImageSource::maximumDecodedBytes
           && (decodedBytes <= ImageSource::proportionlessDecodedBytes || decodedBytes <= proportionateBytes);
}

QSize boundedSize(QSize size, int maximumPixelDimension)
{
    const std::int64_t longest = std::max(size.width(), size.height());
    if (longest <= maximumPixelDimension) {
        return size;
    }
    const auto scaled = [&](std::int64_t side) {
        return int(std::max<std::int64_t>(1, (side * maximumPixelDimension * 2 + longest) / (longest * 2)));
    };
    return QSize(scaled(size.width()), scaled(size.height()));
}

class QtReader final : public ImageSource::Reader {
public:
    explicit QtReader(std::string_view bytes)
        : data_(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))), buffer_(&data_)
    {
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
    }

    // The reader that recognises the bytes, if any.
    bool openDetectingFormat()
    {
        const QByteArray format = reader_.format();
        if (format.isEmpty()) {
            return false;
        }
        detectedTypeIdentifier = mimeTypeOfQtFormat(format);
        if (!readHeader()) {
            return false;
        }
        if (format == "gif") {
            // Qt's GIF reader paints the first frame onto the whole logical screen, which
            // its size does not report: the image is as large as the larger of the two.
            const QSize screen = gifLogicalScreen(data_);
            pixelSize = pixelSize.expandedTo(screen);
        }
        return true;
    }

    // The reader of one declared format, whatever the bytes look like.
    bool openAs(const QByteArray& format)
    {
        reader_.setFormat(format);
        reader_.setDecideFormatFromContent(false);
        return readHeader();
    }

    QImage decode(QSize scaledSize) override
    {
        if (scaledSize != pixelSize) {
            reader_.setScaledSize(scaledSize);
        }
        reader_.setAutoTransform(true);
        QImage image;
        if (!reader_.read(&image)) {
            return {};
        }
        return image;
    }

private:
    // The logical screen size of a GIF's header: two little-endian 16-bit numbers after
    // the six-byte signature.
    static QSize gifLogicalScreen(const QByteArray& bytes)
    {
        if (bytes.size() < 10) {
            return {};
        }
        const auto byteAt = [&bytes](int index) { return int(static_cast<unsigned char>(bytes[index])); };
        return QSize(byteAt(6) | (byteAt(7) << 8), byteAt(8) | (byteAt(9) << 8));
    }

    bool readHeader()
    {
        pixelSize = reader_.size();
        return pixelSize.isValid();
    }

    QByteArray data_;
    QBuffer buffer_;
    QImageReader reader_;
};

class HeifReader final : public ImageSource::Reader {
public:
    explicit HeifReader(const HeifLibrary& heif) : heif_(heif), context_(heif.heif_context_alloc()) {}

    ~HeifReader() override
    {
        if (handle_ != nullptr) {
            heif_.heif_image_handle_release(handle_);
        }
        heif_.heif_context_free(context_);
    }

    bool open(std::string_view bytes)
    {
        if (heif_.heif_context_read_from_memory_without_copy(context_, bytes.data(), bytes.size(), nullptr).code
                != heif_error_Ok
            || heif_.heif_context_get_primary_image_handle(context_, &handle_).code != heif_error_Ok) {
            return false;
        }
        // The handle's size has the file's rotation and cropping applied already.
        pixelSize = QSize(heif_.heif_image_handle_get_width(handle_), heif_.heif_image_handle_get_height(handle_));
        const int longestStoredSide =
            std::max(heif_.heif_image_handle_get_ispe_width(handle_), heif_.heif_image_handle_get_ispe_height(handle_));
        if (!pixelSize.isValid() || longestStoredSide > longestSquareSide()) {
            return false;
        }
        // A grid or overlay image is composed at the size its own data gives, which need
        // not be the size its header claims. libheif refuses to compose, or decode, an
        // image with a side as long as this limit: no composition can be longer on a side
        // than the image accepted (or than a tile may be, for a small image in a larger
        // tile), so none can be larger than the decoding limit.
        heif_.heif_context_set_maximum_image_size_limit(context_, std::max(longestStoredSide, shortestSideLimit) + 1);
        return true;
    }

    // Tiles are coded in whole blocks of up to 64 pixels and commonly 512 pixels wide,
    // so a small image may sit in a tile larger than itself.
    static constexpr int shortestSideLimit = 4096;

    QImage decode(QSize scaledSize) override
    {
        const bool hasAlpha = heif_.heif_image_handle_has_alpha_channel(handle_) != 0;
        heif_decoding_options* options = heif_.heif_decoding_options_alloc();
        options->convert_hdr_to_8bit = 1;
        heif_image* decoded = nullptr;
        const heif_error error =
            heif_.heif_decode_image(handle_, &decoded, heif_colorspace_RGB,
                                    hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
        heif_.heif_decoding_options_free(options);
        if (error.code != heif_error_Ok) {
            return {};
        }
        QImage image;
        int stride = 0;
        const uint8_t* pixels = heif_.heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int width = heif_.heif_image_get_width(decoded, heif_channel_interleaved);
        const int height = heif_.heif_image_get_height(decoded, heif_channel_interleaved);
        if (pixels != nullptr && QSize(width, height) == pixelSize) {
            const QImage::Format format = !hasAlpha ? QImage::Format_RGB888
                                          : heif_.heif_image_is_premultiplied_alpha(decoded) != 0
                                              ? QImage::Format_RGBA8888_Premultiplied
                                              : QImage::Format_RGBA8888;
            const QImage view(pixels, width, height, stride, format);
            image = scaledSize == view.size()
                        ? view.copy()
                        : view.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        heif_.heif_image_release(decoded);
        return image;
    }

private:
    const HeifLibrary& heif_;
    heif_context* context_;
    heif_image_handle* handle_ = nullptr;
};

// Qt's formats whose files carry no signature at their start: wireless bitmaps and TGA.
bool isFormatWithoutSignature(const QByteArray& format)
{
    return format == "wbmp" || format == "tga";
}

std::unique_ptr<ImageSource::Reader> openReader(std::string_view bytes, std::string_view declaredTypeIdentifier)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int checkedLength = int(std::min<std::size_t>(bytes.size(), INT_MAX));
    const HeifLibrary* heif = HeifLibrary::mayHold(bytes) ? HeifLibrary::load() : nullptr;
    if (heif != nullptr && heif->heif_check_filetype(data, checkedLength) == heif_filetype_yes_supported) {
        auto reader = std::make_unique<HeifReader>(*heif);
        if (!reader->open(bytes)) {
            return nullptr;
        }
        const char* mimeType = heif->heif_get_file_mime_type(data, checkedLength);
        reader->detectedTypeIdentifier = mimeType != nullptr ? mimeType : "";
        return reader;
    }

    if (auto reader = std::make_unique<QtReader>(bytes); reader->openDetectingFormat()) {
        return reader;
    }

    // Nothing recognises the bytes. The declared type chooses the reader only for a
    // format that has no signature to be recognised by: bytes that lack the signature of
    // their declared format are not of it, and a reader forced onto them reads nonsense
    // sizes from them.
    const QMimeType declaredType = knownMimeType(declaredTypeIdentifier);
    if (!declaredType.isValid()) {
        return nullptr;
    }
    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(declaredType.name().toUtf8());
    if (formats.isEmpty() || !isFormatWithoutSignature(formats.first())) {
        return nullptr;
    }
    auto reader = std::make_unique<QtReader>(bytes);
    return reader->openAs(formats.first()) ? std::move(reader) : nullptr;
}

} // namespace

std::optional<ImageSource> ImageSource::open(std::string_view bytes, std::string_view declaredTypeIdentifier)
{
    static std::once_flag allocationLimitSet;
    std::call_once(allocationLimitSet,
                   [] { QImageReader::setAllocationLimit(int(maximumDecodedBytes / (1024 * 1024))); });

    auto reader = openReader(bytes, declaredTypeIdentifier);
    // The header's size is checked before anything is decoded, so a small file that
    // claims an enormous image costs neither the memory nor the time of decoding it.
    if (reader == nullptr || !fitsDecodingLimit(reader->pixelSize, bytes.size())) {
        return std::nullopt;
    }
    return ImageSource(std::move(reader));
}

ImageSource::ImageSource(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}
ImageSource::ImageSource(ImageSource&&) noexcept = default;
ImageSource& ImageSource::operator=(ImageSource&&) noexcept = default;
ImageSource::~ImageSource() = default;

const std::string& ImageSource::detectedTypeIdentifier() const
{
    return reader_->detectedTypeIdentifier;
}

QSize ImageSource::pixelSize() const
{
    return reader_->pixelSize;
}

QImage ImageSource::decode(int maximumPixelDimension)
{
    const QSize scaledSize = boundedSize(reader_->pixelSize, std::max(1, maximumPixelDimension));
    QImage image = reader_->decode(scaledSize);
    // A decoder that made more than it was asked for read a size its header did not give.
    // (Turning the image to its orientation may swap its sides.)
    const auto longerSideFirst = [](QSize size) { return size.height() > size.width() ? size.transposed() : size; };
    const QSize made = longerSideFirst(image.size());
    const QSize asked = longerSideFirst(scaledSize);
    if (made.width() > asked.width() || made.height() > asked.height()) {
        return {};
    }
    return image;
}
