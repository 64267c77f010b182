#include "ChatGPTAuthKit/SecureRandomBytes.h"

#include <QRandomGenerator>

#include <cstring>
#include <vector>

QByteArray secureRandomBytes(std::size_t count)
{
    std::vector<quint32> words((count + sizeof(quint32) - 1) / sizeof(quint32));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    if (count > 0) {
        std::memcpy(bytes.data(), words.data(), count);
    }
    return bytes;
}
