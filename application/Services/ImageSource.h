#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// An encoded image in memory, read through Qt's image readers or, for HEIF and AVIF
// files, through libheif: the format found in its bytes, the pixel size its header
// gives, and one decode of its first image with the orientation applied. Only the
// header is read until `decode`. The bytes are not copied: they must outlive the
// source. Blocking.
class ImageSource {
public:
    // The most memory one decoded image may take, at four bytes a pixel. Qt's image
    // readers in this process are held to the same limit once a source has been opened.
    static constexpr std::int64_t maximumDecodedBytes = 512LL * 1024 * 1024;
    // Beyond `proportionlessDecodedBytes`, a decoded image may take at most
    // `decodedBytesPerEncodedByte` times the bytes it is read from: Qt's readers (JPEG's
    // aside) and libheif decode the whole image before it is scaled, so a file of a few
    // bytes that claims many pixels would cost as much as the largest photograph. No
    // ordinary picture of that size compresses further (deflate's best is about 1,000 to 1).
    static constexpr std::int64_t proportionlessDecodedBytes = 64LL * 1024 * 1024;
    static constexpr std::int64_t decodedBytesPerEncodedByte = 1024;

    // Opens `bytes` with the reader that recognises them or, when none does and
    // `declaredTypeIdentifier` (a MIME type) names a format without a signature (a
    // wireless bitmap, TGA), with that format's reader. Nothing when no reader takes
    // them, the header gives no usable pixel size, or decoding the image whole would
    // take more than `maximumDecodedBytes`, or more than its bytes allow (see above). A GIF's size is that of its logical screen
    // where that is larger than its first frame; a HEIF image may be no longer on a side
    // than the side of a square within the limit.
    static std::optional<ImageSource> open(std::string_view bytes, std::string_view declaredTypeIdentifier);

    ImageSource(ImageSource&&) noexcept;
    ImageSource& operator=(ImageSource&&) noexcept;
    ~ImageSource();

    // The MIME type of the format found in the bytes; empty when nothing recognised
    // them and the declared type chose the reader.
    const std::string& detectedTypeIdentifier() const;

    // The first image's width and height in pixels, as the header gives them.
    QSize pixelSize() const;

    // The first image, orientation applied, scaled down (never up) while decoding where
    // the format allows so that its longest side is at most `maximumPixelDimension`.
    // A null image when decoding fails or yields more pixels than the header gave.
    // Call it once.
    QImage decode(int maximumPixelDimension);

    // How the bytes are read: Qt's readers or libheif (defined beside the implementation).
    class Reader;

private:
    explicit ImageSource(std::unique_ptr<Reader> reader);

    std::unique_ptr<Reader> reader_;
};
