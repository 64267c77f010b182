#include "linux/x11/EdidBaseBlock.h"

#include <QString>

namespace {

constexpr char header[] = {'\x00', '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\x00'};
// The four 18-byte descriptors start here; a display descriptor opens with three zero bytes
// and a tag, and its text fills the 13 bytes after the tag's padding byte.
constexpr int descriptorOffsets[] = {54, 72, 90, 108};
constexpr unsigned char productNameTag = 0xfc;
constexpr int descriptorTextOffset = 5;
constexpr int descriptorTextLength = 13;

} // namespace

std::optional<EdidBaseBlock> EdidBaseBlock::parse(const QByteArray& data)
{
    if (data.size() < size || !data.startsWith(QByteArray::fromRawData(header, sizeof header))) {
        return std::nullopt;
    }
    return EdidBaseBlock(data.left(size));
}

std::string EdidBaseBlock::productName() const
{
    for (const int offset : descriptorOffsets) {
        const auto byte = [&](int index) { return static_cast<unsigned char>(bytes_[offset + index]); };
        if (byte(0) != 0 || byte(1) != 0 || byte(2) != 0 || byte(3) != productNameTag) {
            continue;
        }
        QByteArray text = bytes_.mid(offset + descriptorTextOffset, descriptorTextLength);
        if (const qsizetype lineEnd = text.indexOf('\n'); lineEnd >= 0) {
            text.truncate(lineEnd);
        }
        // The text is meant to be ASCII; other bytes are read as Latin-1 rather than dropped.
        return QString::fromLatin1(text).trimmed().toStdString();
    }
    return {};
}
