#include "Services/FileContentPreparationService.h"

#include "AI/ImagePreparationError.h"
#include "Services/FileContentPreparationError.h"
#include "Services/FileURLPath.h"
#include "Services/ImageDataURLEncoder.h"
#include "Services/ImagePayloadPreparationError.h"
#include "Services/RTFPlainTextReader.h"
#include "Support/CancellationError.h"
#include "Support/FileSystemError.h"
#include "Support/UnicodeText.h"

#include <QByteArray>
#include <QMimeDatabase>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace {

// A file that is left out and named instead of failing the whole preparation.
class FileExtractionError : public std::exception {
public:
    enum class Kind { unreadableFile, unsupportedFile };

    static FileExtractionError unreadableFile() { return FileExtractionError(Kind::unreadableFile); }
    static FileExtractionError unsupportedFile() { return FileExtractionError(Kind::unsupportedFile); }

    Kind kind() const { return kind_; }
    const char* what() const noexcept override
    {
        return kind_ == Kind::unreadableFile ? "unreadable file" : "unsupported file";
    }

private:
    explicit FileExtractionError(Kind kind) : kind_(kind) {}

    Kind kind_;
};

// A text file's content, already trimmed, with its length in user-perceived characters
// (nothing when it is longer than the characters still allowed).
struct LoadedText {
    std::string name;
    std::string text;
    std::optional<std::int64_t> characterCount;
};

struct LoadedImage {
    std::string name;
    std::string data;
    std::string typeIdentifier;
};

using LoadedFile = std::variant<LoadedText, LoadedImage>;

struct PreparedFilePart {
    std::string name;
    std::string text;
    bool isImage = false;
    // Nothing when above the characters still allowed.
    std::optional<std::int64_t> characterCount;
};

// Enough of a file's start for every content rule of the MIME database.
constexpr std::size_t typeDetectionBytes = 16384;
// How much of a text file decides whether a pattern of NUL bytes makes it UTF-16.
constexpr std::size_t byteOrderSampleBytes = 4096;

// Runs blocking work on the worker. Work that has not started when the token is
// cancelled never runs; work that is already running finishes, and its result is
// dropped.
template <typename Job>
QCoro::Task<std::invoke_result_t<Job>> runCancellable(std::shared_ptr<SerialWorker> worker, CancellationToken token,
                                                      Job job)
{
    auto guardedJob = [token, job = std::move(job)]() mutable {
        token.throwIfCancelled();
        return job();
    };
    auto result = co_await worker->run(std::move(guardedJob));
    token.throwIfCancelled();
    co_return std::move(result);
}

// The path a local "file:" URL names (`fileURLPath`). Nothing for other URLs.
std::optional<std::string> localPath(const QUrl& url)
{
    if (url.scheme() != u"file" || !(url.host().isEmpty() || url.host() == u"localhost")) {
        return std::nullopt;
    }
    std::string path = fileURLPath(url);
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

bool isImageType(const QMimeType& type)
{
    if (type.name().startsWith(u"image/")) {
        return true;
    }
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [](const QString& ancestor) { return ancestor.startsWith(u"image/"); });
}

bool isRTFType(const QMimeType& type)
{
    return type.inherits(QStringLiteral("text/rtf")) || type.inherits(QStringLiteral("application/rtf"));
}

bool isTextType(const QMimeType& type)
{
    return type.inherits(QStringLiteral("text/plain"));
}

// Closes the descriptor it was given.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(descriptor_); }

private:
    int descriptor_;
};

// Reads from `offset` until the end of the file or until `count` bytes are in.
std::string readAt(int descriptor, const std::string& path, std::size_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t read =
            ::pread(descriptor, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileSystemError("read", path, errno);
        }
        if (read == 0) {
            break;
        }
        filled += static_cast<std::size_t>(read);
    }
    bytes.resize(filled);
    return bytes;
}

// The whole file, which may have grown since its size was taken: reading stops one
// byte past the maximum, and a file that reaches that byte is too large.
std::string readWholeFile(int descriptor, const std::string& path, const std::string& name, std::int64_t reportedSize,
                          std::int64_t maximumBytes)
{
    const auto limit = static_cast<std::size_t>(maximumBytes) + 1;
    std::string bytes = readAt(descriptor, path, 0, std::min(static_cast<std::size_t>(reportedSize) + 1, limit));
    while (bytes.size() < limit && bytes.size() > static_cast<std::size_t>(reportedSize)) {
        const std::size_t chunk = std::min<std::size_t>(limit - bytes.size(), 65536);
        const std::string more = readAt(descriptor, path, bytes.size(), chunk);
        if (more.empty()) {
            break;
        }
        bytes += more;
    }
    if (bytes.size() >= limit) {
        throw FileContentPreparationError::fileTooLarge(name);
    }
    return bytes;
}

enum class ByteOrder { littleEndian, bigEndian };

// UTF-16 is recognised by its byte-order mark, or by NUL bytes that fill one half of
// every code unit: the high bytes of Latin text.
std::optional<std::pair<ByteOrder, std::size_t>> utf16Layout(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE")) {
        return std::pair{ByteOrder::littleEndian, std::size_t{2}};
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return std::pair{ByteOrder::bigEndian, std::size_t{2}};
    }
    if (bytes.empty() || bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const std::size_t sample = std::min(bytes.size(), byteOrderSampleBytes);
    std::size_t evenNULs = 0;
    std::size_t oddNULs = 0;
    for (std::size_t index = 0; index < sample; ++index) {
        if (bytes[index] == '\0') {
            ++(index % 2 == 0 ? evenNULs : oddNULs);
        }
    }
    const std::size_t units = sample / 2;
    const auto isClearPattern = [units](std::size_t filled, std::size_t other) {
        return filled * 4 >= units && other * 10 <= filled;
    };
    if (isClearPattern(oddNULs, evenNULs)) {
        return std::pair{ByteOrder::littleEndian, std::size_t{0}};
    }
    if (isClearPattern(evenNULs, oddNULs)) {
        return std::pair{ByteOrder::bigEndian, std::size_t{0}};
    }
    return std::nullopt;
}

// Nothing when the bytes are not well-formed UTF-16 (an odd length, or a surrogate
// without its partner).
std::optional<std::string> decodedUtf16(std::string_view bytes, ByteOrder order)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto unitAt = [bytes, order](std::size_t index) {
        const auto first = static_cast<unsigned char>(bytes[index]);
        const auto second = static_cast<unsigned char>(bytes[index + 1]);
        return order == ByteOrder::littleEndian ? char32_t(first | (second << 8)) : char32_t((first << 8) | second);
    };
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t index = 0; index < bytes.size(); index += 2) {
        const char32_t unit = unitAt(index);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (index + 2 >= bytes.size()) {
                return std::nullopt;
            }
            const char32_t low = unitAt(index + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            index += 2;
            continue;
        }
        appendUtf8(text, unit);
    }
    return text;
}

std::string decodedLatin1(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            text.push_back(byte);
        } else {
            text.push_back(static_cast<char>(0xC0 | (value >> 6)));
            text.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return text;
}

// Removes a UTF-8 byte-order mark from UTF-8 text; false, with the bytes untouched,
// when they are not UTF-8.
bool isUtf8RemovingByteOrderMark(std::string& bytes)
{
    const std::size_t markLength = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (!isValidUtf8(std::string_view(bytes).substr(markLength))) {
        return false;
    }
    bytes.erase(0, markLength);
    return true;
}

// A file of a text type: UTF-16 where its mark or its NUL bytes say so, else UTF-8,
// else Latin-1 (which decodes any bytes).
std::string decodedText(std::string bytes)
{
    if (const auto layout = utf16Layout(bytes)) {
        if (auto text = decodedUtf16(std::string_view(bytes).substr(layout->second), layout->first)) {
            return std::move(*text);
        }
    }
    if (isUtf8RemovingByteOrderMark(bytes)) {
        return bytes;
    }
    return decodedLatin1(bytes);
}

// The number of user-perceived characters in `text`, or nothing once it is certain to
// be above `budget`. Counting starts with a prefix: the clusters ending inside a prefix
// end there in the whole text too, so a prefix never has more of them than the whole.
std::optional<std::int64_t> characterCountWithin(std::string_view text, std::int64_t budget)
{
    const auto isContinuationByte = [text](std::size_t index) {
        return (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80;
    };
    // A character takes at most four bytes in UTF-8 unless it combines several.
    std::size_t prefixLength = budget >= std::int64_t(text.size() / 4)
                                   ? text.size()
                                   : std::max<std::size_t>(65536, 4 * (static_cast<std::size_t>(budget) + 1));
    for (;;) {
        prefixLength = std::min(prefixLength, text.size());
        while (prefixLength < text.size() && isContinuationByte(prefixLength)) {
            ++prefixLength;
        }
        const auto count = static_cast<std::int64_t>(graphemeCount(text.substr(0, prefixLength)));
        if (count > budget) {
            return std::nullopt;
        }
        if (prefixLength == text.size()) {
            return count;
        }
        prefixLength *= 2;
    }
}

// Synchronous: opens and reads one file without ever blocking on a pipe or a device.
LoadedFile loadFile(const std::string& fileURL, std::int64_t maximumTextFileBytes, std::int64_t maximumImageFileBytes,
                    std::int64_t characterBudget)
{
    const QUrl url(QString::fromStdString(fileURL));
    const std::string name = lastPathComponent(url);
    const std::optional<std::string> localFilePath = localPath(url);
    if (!localFilePath) {
        throw FileExtractionError::unreadableFile();
    }
    const std::string& path = *localFilePath;
    // Error sentences are UTF-8 whatever the name's bytes.
    const std::string shownPath = replacingInvalidUtf8(path);

    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        const int openError = errno;
        struct stat status {};
        // Sockets cannot be opened at all; like other special files, they are skipped.
        if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            throw FileExtractionError::unreadableFile();
        }
        throw FileSystemError("open", shownPath, openError);
    }
    const OpenFile file(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        throw FileSystemError("read", shownPath, errno);
    }
    if (!S_ISREG(status.st_mode) || status.st_size < 0) {
        throw FileExtractionError::unreadableFile();
    }
    const std::int64_t size = status.st_size;

    const QByteArray start = QByteArray::fromStdString(readAt(descriptor, shownPath, 0, typeDetectionBytes));
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(QString::fromStdString(name), start);
    const bool hasType = type.isValid();

    if (hasType && isImageType(type)) {
        if (size > maximumImageFileBytes) {
            throw FileContentPreparationError::fileTooLarge(name);
        }
        std::string data = readWholeFile(descriptor, shownPath, name, size, maximumImageFileBytes);
        return LoadedImage{.name = name, .data = std::move(data), .typeIdentifier = type.name().toStdString()};
    }

    if (size > maximumTextFileBytes) {
        throw FileContentPreparationError::fileTooLarge(name);
    }
    std::string text;
    if (hasType && isRTFType(type)) {
        text = RTFPlainTextReader::plainText(readWholeFile(descriptor, shownPath, name, size, maximumTextFileBytes));
    } else if (hasType && !isTextType(type)) {
        throw FileExtractionError::unsupportedFile();
    } else if (hasType) {
        text = decodedText(readWholeFile(descriptor, shownPath, name, size, maximumTextFileBytes));
    } else {
        // Without a type, only UTF-8 is trusted.
        text = readWholeFile(descriptor, shownPath, name, size, maximumTextFileBytes);
        if (!isUtf8RemovingByteOrderMark(text)) {
            throw FileExtractionError::unreadableFile();
        }
    }
    std::string trimmed = trimmingWhitespaceAndNewlines(text);
    const auto characterCount = characterCountWithin(trimmed, characterBudget);
    return LoadedText{.name = name, .text = std::move(trimmed), .characterCount = characterCount};
}

// Errors that leave one file out instead of failing the preparation: files that
// cannot be read, and image bytes that are not a usable image.
bool isSkippable(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileExtractionError&) {
        return true;
    } catch (const ImagePayloadPreparationError& imageError) {
        return !std::holds_alternative<ImagePayloadPreparationError::InputTooLarge>(imageError.reason());
    } catch (...) {
        return false;
    }
}

// Bounds and encodes the image on the worker, then asks the AI for its text.
QCoro::Task<std::string> imageText(std::shared_ptr<SerialWorker> worker, ImagePayloadPreprocessor preprocessor,
                                   ImagePreparing& preparer, std::string bytes, std::string typeIdentifier,
                                   OrvaneGenerationMetadata generationMetadata, CancellationToken token)
{
    auto encode = [preprocessor, bytes = std::move(bytes), typeIdentifier = std::move(typeIdentifier)] {
        return ImageDataURLEncoder::encode(preprocessor.prepare(bytes, typeIdentifier));
    };
    std::string imageDataURL = co_await runCancellable(std::move(worker), token, std::move(encode));
    ImagePreparationRequest request{.imageDataURL = std::move(imageDataURL),
                                    .generationMetadata = std::move(generationMetadata)};
    const std::string answer = co_await preparer.prepare(std::move(request), token);
    token.throwIfCancelled();
    std::string text = trimmingWhitespaceAndNewlines(answer);
    if (text.empty()) {
        throw ImagePreparationError::emptyResponse();
    }
    co_return text;
}

std::string label(const PreparedFilePart& part)
{
    if (part.isImage) {
        return "--- Image: " + part.name + " (AI-prepared source representation) ---";
    }
    return "--- File: " + part.name + " ---";
}

} // namespace

FileContentPreparationService::FileContentPreparationService(int maximumFileCount, std::int64_t maximumTextFileBytes,
                                                             std::int64_t maximumTotalCharacters,
                                                             ImagePreparing& imagePreparer,
                                                             ImagePayloadPreprocessor imagePreprocessor)
    : maximumFileCount_(maximumFileCount), maximumTextFileBytes_(maximumTextFileBytes),
      maximumTotalCharacters_(maximumTotalCharacters), imagePreparer_(imagePreparer),
      imagePreprocessor_(std::move(imagePreprocessor))
{
}

QCoro::Task<PreparedContent> FileContentPreparationService::prepareFiles(std::vector<std::string> fileURLs,
                                                                         OrvaneGenerationMetadata generationMetadata,
                                                                         CancellationToken token)
{
    if (std::ssize(fileURLs) > maximumFileCount_) {
        throw FileContentPreparationError::tooManyFiles(maximumFileCount_);
    }
    if (fileURLs.empty()) {
        throw FileContentPreparationError::noReadableContent();
    }

    // Nothing below touches the service after a suspension.
    const std::shared_ptr<SerialWorker> worker = worker_;
    const std::int64_t maximumTextFileBytes = maximumTextFileBytes_;
    const std::int64_t maximumTotalCharacters = maximumTotalCharacters_;
    const ImagePayloadPreprocessor imagePreprocessor = imagePreprocessor_;
    ImagePreparing& imagePreparer = imagePreparer_;

    std::vector<PreparedFilePart> parts;
    std::vector<std::string> skippedFileNames;
    std::int64_t totalCharacters = 0;
    for (const std::string& fileURL : fileURLs) {
        token.throwIfCancelled();
        std::optional<PreparedFilePart> part;
        std::exception_ptr failure;
        try {
            auto load = [fileURL, maximumTextFileBytes, maximumImageFileBytes = imagePreprocessor.maximumInputBytes(),
                         characterBudget = maximumTotalCharacters - totalCharacters] {
                return loadFile(fileURL, maximumTextFileBytes, maximumImageFileBytes, characterBudget);
            };
            LoadedFile loaded = co_await runCancellable(worker, token, std::move(load));
            if (auto* text = std::get_if<LoadedText>(&loaded)) {
                part = PreparedFilePart{.name = std::move(text->name),
                                        .text = std::move(text->text),
                                        .isImage = false,
                                        .characterCount = text->characterCount};
            } else {
                auto& image = std::get<LoadedImage>(loaded);
                std::string description =
                    co_await imageText(worker, imagePreprocessor, imagePreparer, std::move(image.data),
                                       std::move(image.typeIdentifier), generationMetadata, token);
                const auto characterCount = static_cast<std::int64_t>(graphemeCount(description));
                part = PreparedFilePart{.name = std::move(image.name),
                                        .text = std::move(description),
                                        .isImage = true,
                                        .characterCount = characterCount};
            }
            token.throwIfCancelled();
        } catch (const CancellationError&) {
            throw CancellationError();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (!isSkippable(failure)) {
                std::rethrow_exception(failure);
            }
            skippedFileNames.push_back(lastPathComponent(fileURL));
            continue;
        }
        if (part->text.empty()) {
            skippedFileNames.push_back(lastPathComponent(fileURL));
            continue;
        }
        if (!part->characterCount || totalCharacters + *part->characterCount > maximumTotalCharacters) {
            throw FileContentPreparationError::selectionTooLarge(maximumTotalCharacters);
        }
        totalCharacters += *part->characterCount;
        parts.push_back(std::move(*part));
    }

    if (parts.empty()) {
        throw FileContentPreparationError::noReadableContent();
    }
    std::string text;
    for (const PreparedFilePart& part : parts) {
        if (!text.empty()) {
            text += "\n\n";
        }
        text += label(part);
        text += "\n\n";
        text += part.text;
    }
    const bool onlyImages =
        std::all_of(parts.begin(), parts.end(), [](const PreparedFilePart& part) { return part.isImage; });
    co_return PreparedContent{.text = std::move(text),
                              .skippedFileNames = std::move(skippedFileNames),
                              .contentType = onlyImages ? CopiedContentType::image : CopiedContentType::text};
}

QCoro::Task<std::string> FileContentPreparationService::prepareImageText(std::string bytes, std::string typeIdentifier,
                                                                         OrvaneGenerationMetadata generationMetadata,
                                                                         CancellationToken token)
{
    return imageText(worker_, imagePreprocessor_, imagePreparer_, std::move(bytes), std::move(typeIdentifier),
                     std::move(generationMetadata), std::move(token));
}
