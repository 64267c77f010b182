/*
 * Checks how copied image bytes become a payload within the size limits, and how that payload
 * becomes a base64 data URL. Many inputs are made on the spot: Qt encodes simple pictures, while
 * other helpers assemble or patch headers byte by byte so that a few bytes can claim a huge size.
 * The tests compare exact bytes, errors, or the size and a few pixels of the decoded result, since
 * lossy encoders do not give back exact colours. A small limit such as 16 pixels forces images
 * through decoding and re-encoding that would otherwise pass unchanged.
 */
#include "Services/ImageDataURLEncoder.h"
#include "Services/ImagePayloadPreparationError.h"
#include "Services/ImagePayloadPreprocessor.h"

#include "ImageFixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t mebibytes = 1'048'576;

// Takes the limits in a different order from the constructor, which wants input bytes, output
// bytes, then dimension, so that tests can leave the byte limits at 64 and 8 MiB.
ImagePayloadPreprocessor preprocessor(int maximumPixelDimension, std::int64_t maximumOutputBytes = 8 * mebibytes,
                                      std::int64_t maximumInputBytes = 64 * mebibytes)
{
    return ImagePayloadPreprocessor(maximumInputBytes, maximumOutputBytes, maximumPixelDimension, 0.85);
}

std::string encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes.toStdString();
}

// The length is deduced from the array's type, so zero bytes inside do not cut the string short.
template <std::size_t size>
std::string stored(const unsigned char (&bytes)[size])
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Left half red, right half blue, or transparent where `withAlpha`.
QImage halves(int width, int height, bool withAlpha = false)
{
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor right = withAlpha ? QColor(0, 0, 0, 0) : QColor(20, 30, 220);
            image.setPixelColor(x, y, x < width / 2 ? QColor(220, 30, 20) : right);
        }
    }
    return image;
}

// The fixed seed gives the same picture on each run. Random pixels hardly compress, which makes
// the encoded size large for the dimensions.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    return image;
}

// Gives a null image of size 0 × 0 when the bytes cannot be decoded, so a comparison with the
// expected size then fails.
QImage decoded(const std::string& bytes)
{
    return QImage::fromData(QByteArray::fromStdString(bytes));
}

// The JPEG with an EXIF orientation tag added after its JFIF segment.
std::string withOrientation(std::string jpeg, int orientation)
{
    // The segment length 34 counts itself (2), the Exif mark (6), the TIFF header (8), the entry
    // count (2), the entry (12) and the link to the next directory (4), but not the two marker
    // bytes.
    const std::string exif{'\xff', '\xe1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                           'M',    'M',    0, 42, 0,   0,   0,   8, // big-endian TIFF header, first directory at 8
                           0,      1,                               // one entry
                           1,      0x12,   0, 3,  0,   0,   0,   1,   0, char(orientation),
                           0,      0,             // Orientation, one SHORT
                           0,      0,      0, 0}; // no further directory
    // Starts after the two-byte start marker. A JFIF segment's big-endian length counts its own
    // two bytes but not its marker, hence the extra 2: a length of 16 moves the position to 2 + 2
    // + 16 = 20.
    std::size_t position = 2;
    if (jpeg.compare(2, 2, "\xff\xe0") == 0) {
        position += 2 + (std::uint8_t(jpeg[4]) << 8 | std::uint8_t(jpeg[5]));
    }
    return jpeg.insert(position, exif);
}

// The CRC-32 that PNG puts after each chunk, worked out bit by bit from the low end. The mask 0 -
// (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is applied
// without a branch.
std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= std::uint8_t(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG signature and header chunk claiming an image of the given size, and nothing else.
std::string pngHeaderClaiming(std::uint32_t width, std::uint32_t height)
{
    // The CRC covers the chunk's type and data but not its length, and 13 counts the data alone: 4
    // + 4 + 5. With a wrong checksum a decoder could refuse the header for that and not for its
    // size.
    std::string chunk = "IHDR" + bigEndian(width) + bigEndian(height) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(crc32(chunk));
}

// The HEIC file with the size its image-extent properties claim replaced.
std::string heicClaiming(std::string heic, std::uint32_t width, std::uint32_t height)
{
    // The width stands eight bytes after the start of the box's type: four for the type, four for
    // version and flags. The replacement has the same length as the old sizes, so lengths and
    // offsets elsewhere in the file stay right.
    std::size_t property = heic.find("ispe");
    EXPECT_NE(property, std::string::npos);
    for (; property != std::string::npos; property = heic.find("ispe", property + 1)) {
        heic.replace(property + 8, 8, bigEndian(width) + bigEndian(height));
    }
    return heic;
}

// The HEIC file (a grid of one tile) with the size its grid composes replaced, the
// sizes its headers claim left as they are.
std::string heicWithGridComposing(std::string heic, std::uint16_t width, std::uint16_t height)
{
    // The grid data begins with version, flags, rows minus one and columns minus one, then width
    // and height. Four zeros thus mean one tile with 16-bit sizes; with other flags the four bytes
    // replaced next might not be the two sizes. 3000 is written as 0B B8.
    const std::size_t data = heic.find("idat") + 4;
    EXPECT_EQ(heic.substr(data, 4), std::string(4, '\0')) << "a grid of one tile with 16-bit sizes";
    heic.replace(data + 4, 4, {char(width >> 8), char(width), char(height >> 8), char(height)});
    return heic;
}

// A GIF whose one frame is 1 × 1 pixel on a logical screen of the given size (35 bytes).
std::string gifOnScreen(std::uint16_t width, std::uint16_t height)
{
    // GIF stores the screen size low byte first: 4200 is 0x1068, written 68 10. The explicit count
    // of 25 keeps the zero bytes of the rest.
    return std::string("GIF89a", 6) + char(width) + char(width >> 8) + char(height) + char(height >> 8)
           + std::string("\x80\0\0"
                         "\xff\0\0\0\0\xff"
                         ",\0\0\0\0\x01\0\x01\0\0"
                         "\x02\x02\x44\x01\0;",
                         25);
}

std::string littleEndian(std::uint32_t value, int bytes = 4)
{
    std::string text;
    for (int index = 0; index < bytes; ++index) {
        text.push_back(char(value >> (8 * index)));
    }
    return text;
}

// An uncompressed BMP of the given size and depth (a black and white palette for one bit a
// pixel) whose pixel data is `pixelBytes` zero bytes, however many its size calls for.
std::string bmpClaiming(std::uint32_t width, std::uint32_t height, int bitsPerPixel, std::size_t pixelBytes)
{
    // Entries are blue, green, red and a zero byte, so the zero pixels are black. These 8 bytes
    // move the pixel data from offset 54 to 62.
    const std::string palette = bitsPerPixel == 1 ? std::string("\0\0\0\0\xff\xff\xff\0", 8) : std::string();
    const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
    return "BM" + littleEndian(offset + std::uint32_t(pixelBytes)) + littleEndian(0) + littleEndian(offset)
           + littleEndian(40) + littleEndian(width) + littleEndian(height) + littleEndian(1, 2)
           + littleEndian(bitsPerPixel, 2) + littleEndian(0) + littleEndian(0) + littleEndian(2835) + littleEndian(2835)
           + littleEndian(bitsPerPixel == 1 ? 2 : 0) + littleEndian(0) + palette + std::string(pixelBytes, '\0');
}

// Turns the thrown error into a value that a table of cases can compare. When nothing is thrown
// the failure is already recorded, so the error returned at the end cannot hide it, even in a test
// that expects encodingFailed.
ImagePayloadPreparationError errorOf(const ImagePayloadPreprocessor& preprocessor, const std::string& bytes,
                                     const std::string& declaredType)
{
    try {
        const PreparedImagePayload payload = preprocessor.prepare(bytes, declaredType);
        ADD_FAILURE() << "prepared a payload of type " << payload.typeIdentifier;
    } catch (const ImagePayloadPreparationError& error) {
        return error;
    }
    return ImagePayloadPreparationError::encodingFailed();
}

TEST(ImagePayloadPreprocessor, TestsTheInputSizeFirst)
{
    const std::string png = encoded(halves(32, 24), "png");
    // The limit equals the size of the PNG, so the PNG itself passes and the same bytes with one
    // zero added fail. Likewise, exactly 64 MiB gets past the size test and is then refused as no
    // image.
    const auto exactlyPng = preprocessor(1568, 8 * mebibytes, std::int64_t(png.size()));
    EXPECT_EQ(exactlyPng.prepare(png, "image/png"), (PreparedImagePayload{png, "image/png"}));

    const struct {
        const char* name;
        ImagePayloadPreprocessor preprocessor;
        std::string bytes;
        ImagePayloadPreparationError error;
    } cases[] = {
        {"no bytes", ImagePayloadPreprocessor::standard(), "", ImagePayloadPreparationError::emptyData()},
        {"one byte over", exactlyPng, png + '\0',
         ImagePayloadPreparationError::inputTooLarge(std::int64_t(png.size()))},
        {"exactly 64 MiB of no image", ImagePayloadPreprocessor::standard(), std::string(64 * mebibytes, '\0'),
         ImagePayloadPreparationError::invalidImage()},
        {"64 MiB and one byte", ImagePayloadPreprocessor::standard(), std::string(64 * mebibytes + 1, '\0'),
         ImagePayloadPreparationError::inputTooLarge(64 * mebibytes)},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(errorOf(testCase.preprocessor, testCase.bytes, "image/png"), testCase.error) << testCase.name;
    }
    EXPECT_EQ(ImagePayloadPreparationError::inputTooLarge(64 * mebibytes).description(),
              "The copied image is larger than 64 MB.");
}

TEST(ImagePayloadPreprocessor, RefusesWhatCannotBeDecoded)
{
    const std::string png = encoded(halves(64, 48), "png");
    // With a limit of 16 pixels the 64 × 48 PNG must be decoded to be scaled, which is where the
    // missing half shows; the 16 × 12 one would fit unscaled, yet is refused as well. 11,586 ×
    // 11,586 pixels of four bytes are 536,941,584 bytes, just over 512 MiB (536,870,912). In the
    // grid cases the headers still claim the original size, so testing that claim alone would not
    // catch them.
    const struct {
        const char* name;
        std::string bytes;
        const char* declaredType;
    } cases[] = {
        {"plain text", "Just some copied words.", "text/plain"},
        {"plain text declared as PNG", "Just some copied words.", "image/png"},
        {"PNG cut short that must be scaled", png.substr(0, png.size() / 2), "image/png"},
        {"PNG header claiming 100000 × 100000", pngHeaderClaiming(100'000, 100'000), "image/png"},
        {"PNG header just over the decoding limit", pngHeaderClaiming(11'586, 11'586), "image/png"},
        {"HEIC claiming 20000 × 20000", heicClaiming(stored(opaqueHeic), 20'000, 20'000), "image/heic"},
        {"HEIC whose grid composes 3000 × 2000", heicWithGridComposing(stored(opaqueHeic), 3000, 2000), "image/heic"},
        {"HEIC whose grid composes 26992 × 28001", heicWithGridComposing(stored(opaqueHeic), 26'992, 28'001),
         "image/heic"},
        {"PNG cut after its IDAT chunk header",
         [] {
             const std::string small = encoded(halves(16, 12), "png");
             return small.substr(0, small.find("IDAT") + 4);
         }(),
         "image/png"},
        {"text declared as GIF", "Dear all,\nthe minutes of Tuesday's meeting are attached. Best regards, Anna\n",
         "image/gif"},
        {"text declared as HEIC", "Dear all,\nthe minutes of Tuesday's meeting are attached.", "image/heic"},
    };
    for (const auto& testCase : cases) {
        const ImagePayloadPreparationError error = errorOf(preprocessor(16), testCase.bytes, testCase.declaredType);
        EXPECT_EQ(error, ImagePayloadPreparationError::invalidImage()) << testCase.name;
        EXPECT_EQ(error.description(), "The copied image could not be decoded.");
    }
}

// The size an image's header claims is weighed before a pixel is decoded: beyond 64 MiB of
// pixels, against the bytes the image came in. A few bytes that claim hundreds of megabytes
// are no picture; a large image whose bytes hold it is scaled as any other.
TEST(ImagePayloadPreprocessor, WeighsTheClaimedSizeAgainstTheBytesBeforeDecoding)
{
    // 54 bytes of headers and 584 of pixels make the 638, against 4,980,768 × 24 × 4 = 478,153,728
    // bytes at four bytes a pixel.
    const std::string fuzzed = bmpClaiming(4'980'768, 24, 24, 584);
    ASSERT_EQ(fuzzed.size(), 638u);
    const struct {
        const char* name;
        std::string bytes;
        const char* declaredType;
    } refused[] = {
        {"BMP of 638 bytes claiming 4980768 × 24", fuzzed, "image/bmp"},
        {"GIF of 35 bytes on a 4200 × 4200 screen", gifOnScreen(4200, 4200), "image/gif"},
    };
    for (const auto& testCase : refused) {
        EXPECT_EQ(errorOf(preprocessor(16), testCase.bytes, testCase.declaredType),
                  ImagePayloadPreparationError::invalidImage())
            << testCase.name;
    }

    // 4096 × 4096 × 4 is exactly 67,108,864 bytes, not beyond 64 MiB, so the tiny file is
    // accepted; 4200 × 4200 × 4 = 70,560,000 was not. The BMP goes beyond with 67,240,000 but
    // brings its pixels: a row of 4100 bits is padded to a multiple of four bytes, 516, and 4100
    // rows make 2,115,600.
    const struct {
        const char* name;
        std::string bytes;
        QSize expectedSize;
    } scaled[] = {
        {"GIF of 35 bytes on a 4096 × 4096 screen, 64 MiB of pixels", gifOnScreen(4096, 4096), QSize(16, 16)},
        {"black and white BMP of 4100 × 4100 in 2 MB", bmpClaiming(4100, 4100, 1, 516 * 4100), QSize(16, 16)},
    };
    for (const auto& testCase : scaled) {
        const PreparedImagePayload payload = preprocessor(16).prepare(testCase.bytes, "image/bmp");
        EXPECT_EQ(decoded(payload.data).size(), testCase.expectedSize) << testCase.name;
    }
}

TEST(ImagePayloadPreprocessor, PassesSmallPngAndJpegThroughByteForByte)
{
    // A longest side of 1568 still passes. The type comes from the bytes and not from the
    // declaration, and the orientation tag survives because nothing is re-encoded.
    const struct {
        const char* name;
        std::string bytes;
        const char* declaredType;
        const char* expectedType;
    } cases[] = {
        {"1568 × 1000 PNG", encoded(halves(1568, 1000), "png"), "image/png", "image/png"},
        {"PNG declared as GIF", encoded(halves(32, 24), "png"), "image/gif", "image/png"},
        {"JPEG with an orientation tag", withOrientation(encoded(halves(40, 20), "jpeg"), 6), "image/jpeg",
         "image/jpeg"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ImagePayloadPreprocessor::standard().prepare(testCase.bytes, testCase.declaredType),
                  (PreparedImagePayload{testCase.bytes, testCase.expectedType}))
            << testCase.name;
    }
}

TEST(ImagePayloadPreprocessor, ScalesTheLongestSideDownAndNeverUp)
{
    const std::string noisyJpeg = encoded(noise(300, 200), "jpeg", 100);
    // The short side is rounded: 1000 × 1568 / 1569 = 999.4 gives 999, and 1000 × 1568 / 3000 =
    // 522.7 gives 523. The noisy JPEG fits by dimension but is one byte over the output limit, so
    // it is re-encoded at its own size, with the lower quality of 0.85 making it smaller.
    const struct {
        const char* name;
        ImagePayloadPreprocessor preprocessor;
        std::string bytes;
        const char* expectedType;
        QSize expectedSize;
    } cases[] = {
        {"PNG 1569 wide", ImagePayloadPreprocessor::standard(), encoded(halves(1569, 1000), "png"), "image/png",
         QSize(1568, 999)},
        {"JPEG 1000 × 3000", ImagePayloadPreprocessor::standard(), encoded(halves(1000, 3000), "jpeg"), "image/jpeg",
         QSize(523, 1568)},
        {"JPEG over the output limit", preprocessor(1568, std::int64_t(noisyJpeg.size()) - 1), noisyJpeg, "image/jpeg",
         QSize(300, 200)},
    };
    for (const auto& testCase : cases) {
        const PreparedImagePayload payload = testCase.preprocessor.prepare(testCase.bytes, "image/png");
        EXPECT_EQ(payload.typeIdentifier, testCase.expectedType) << testCase.name;
        EXPECT_NE(payload.data, testCase.bytes) << testCase.name;
        EXPECT_EQ(decoded(payload.data).size(), testCase.expectedSize) << testCase.name;
    }
}

TEST(ImagePayloadPreprocessor, CountsTheGifLogicalScreenAsTheImageSize)
{
    const std::string gif = gifOnScreen(3000, 2000);
    ASSERT_EQ(gif.size(), 35u);

    const PreparedImagePayload payload = preprocessor(16).prepare(gif, "image/gif");

    // The 1 × 1 frame would fit as it is; the screen is what gets scaled, and 2000 × 16 / 3000 =
    // 10.7 rounds to 11.
    EXPECT_EQ(decoded(payload.data).size(), QSize(16, 11));
}

TEST(ImagePayloadPreprocessor, ReencodesAsPngOrJpegByFormatAndAlpha)
{
    // PNG and TIFF become PNG with or without transparency; for WebP, GIF and HEIC, transparency
    // picks PNG and its absence JPEG. The declared type passed below names no image format, so the
    // bytes have to decide.
    const struct {
        const char* name;
        std::string bytes;
        const char* expectedType;
        bool transparent;
    } cases[] = {
        {"opaque PNG", encoded(halves(32, 24), "png"), "image/png", false},
        {"translucent PNG", encoded(halves(32, 24, true), "png"), "image/png", true},
        {"JPEG", encoded(halves(32, 24), "jpeg"), "image/jpeg", false},
        {"opaque TIFF", encoded(halves(32, 24), "tiff"), "image/png", false},
        {"translucent TIFF", encoded(halves(32, 24, true), "tiff"), "image/png", true},
        {"opaque WebP", encoded(halves(32, 24), "webp", 100), "image/jpeg", false},
        {"translucent WebP", encoded(halves(32, 24, true), "webp", 100), "image/png", true},
        {"opaque GIF", stored(opaqueGif), "image/jpeg", false},
        {"transparent GIF", stored(transparentGif), "image/png", true},
        {"opaque HEIC", stored(opaqueHeic), "image/jpeg", false},
        {"translucent HEIC", stored(translucentHeic), "image/png", true},
    };
    for (const auto& testCase : cases) {
        const PreparedImagePayload payload = preprocessor(16).prepare(testCase.bytes, "application/octet-stream");
        EXPECT_EQ(payload.typeIdentifier, testCase.expectedType) << testCase.name;
        const QImage image = decoded(payload.data);
        ASSERT_EQ(image.size(), QSize(16, 12)) << testCase.name;
        // The halves meet at x = 8 in the 16-pixel result, so columns 3 and 12 lie well clear of
        // the blended edge, and the wide thresholds allow for lossy colours.
        const QColor left = image.pixelColor(3, 6);
        const QColor right = image.pixelColor(12, 6);
        EXPECT_TRUE(left.red() > 150 && left.blue() < 100 && left.alpha() == 255) << testCase.name;
        if (testCase.transparent) {
            EXPECT_EQ(right.alpha(), 0) << testCase.name;
        } else {
            EXPECT_TRUE(right.blue() > 150 && right.red() < 100 && right.alpha() == 255) << testCase.name;
        }
    }
}

TEST(ImagePayloadPreprocessor, AppliesTheOrientationWhenReencoding)
{
    // Orientation 6: the stored picture is shown turned a quarter clockwise, so its left half is on top.
    const std::string jpeg = withOrientation(encoded(halves(40, 20), "jpeg"), 6);

    // The stored 40 × 20 is shown as 20 × 40, so a longest side of 20 gives 10 × 20.
    const PreparedImagePayload payload = preprocessor(20).prepare(jpeg, "image/jpeg");

    EXPECT_EQ(payload.typeIdentifier, "image/jpeg");
    QByteArray bytes = QByteArray::fromStdString(payload.data);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The turn must be in the pixels and the tag gone, or a viewer would turn the picture again.
    // QImageReader does not apply a tag by default, so the size and colours below are those
    // stored.
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(10, 20));
    EXPECT_GT(image.pixelColor(5, 3).red(), 150);
    EXPECT_GT(image.pixelColor(5, 16).blue(), 150);
}

TEST(ImagePayloadPreprocessor, FailsWhenTheReencodedImageIsOverTheOutputLimit)
{
    const std::string png = encoded(noise(64, 64), "png");
    // 64 × 64 fits by dimension, so the 1000-byte limit alone forces re-encoding; 4096 random
    // pixels of three bytes are 12,288 bytes and cannot shrink that far.
    EXPECT_EQ(errorOf(preprocessor(1568, 1000), png, "image/png"), ImagePayloadPreparationError::encodingFailed());
    EXPECT_EQ(ImagePayloadPreparationError::encodingFailed().description(),
              "The copied image could not be prepared for the AI provider.");
}

TEST(ImagePayloadPreprocessor, LetsTheDeclaredTypeDecideWhenNothingRecognisesTheBytes)
{
    // A wireless bitmap is recognised only when nothing follows its pixels.
    const std::string wirelessBitmap = encoded(halves(32, 24), "wbmp") + '\0';

    // The declared type is the only clue left and picks the decoder; the opaque result is then
    // written as JPEG.
    const PreparedImagePayload payload = preprocessor(1568).prepare(wirelessBitmap, "image/vnd.wap.wbmp");
    EXPECT_EQ(payload.typeIdentifier, "image/jpeg");
    EXPECT_EQ(decoded(payload.data).size(), QSize(32, 24));

    // A type that names the wrong decoder, an unknown type or an empty one gives no way to decode
    // the same bytes.
    for (const char* declaredType : {"image/png", "image/x-unknown", ""}) {
        EXPECT_EQ(errorOf(preprocessor(1568), wirelessBitmap, declaredType),
                  ImagePayloadPreparationError::invalidImage())
            << declaredType;
    }
}

TEST(ImageDataURLEncoder, EncodesPngAndJpegAsBase64DataURLs)
{
    // The alias image/pjpeg is written as image/jpeg. Sixty bytes FF are 480 one bits, or 80
    // groups of six, each a slash, which also shows that long output gets no line breaks.
    const struct {
        PreparedImagePayload payload;
        std::string expected;
    } cases[] = {
        {{"\x89PNG", "image/png"}, "data:image/png;base64,iVBORw=="},
        {{"abcd", "image/jpeg"}, "data:image/jpeg;base64,YWJjZA=="},
        {{"ab", "image/pjpeg"}, "data:image/jpeg;base64,YWI="},
        {{std::string(60, '\xff'), "image/png"}, "data:image/png;base64," + std::string(80, '/')},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ImageDataURLEncoder::encode(testCase.payload), testCase.expected) << testCase.payload.typeIdentifier;
    }
}

TEST(ImageDataURLEncoder, RefusesEveryOtherType)
{
    // The data stays the same throughout, so the type name alone brings the refusal. Formats the
    // preprocessor can read are refused here too: they must first be re-encoded as PNG or JPEG.
    for (const char* type :
         {"image/gif", "image/heic", "image/tiff", "image/webp", "text/plain", "image/x-unknown", ""}) {
        try {
            ImageDataURLEncoder::encode({"GIF89a", type});
            ADD_FAILURE() << type;
        } catch (const ImagePayloadPreparationError& error) {
            EXPECT_EQ(error, ImagePayloadPreparationError::encodingFailed()) << type;
        }
    }
}

} // namespace
