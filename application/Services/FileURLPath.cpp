/*
 * Turns URLs into file system paths and names. Paths stay raw bytes for opening files, whereas
 * names are repaired to valid UTF-8, and shownFileName goes further for display.
 */
#include "Services/FileURLPath.h"

#include "Support/UnicodeText.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

std::string fileURLPath(const QUrl& url)
{
    // The fully encoded form is pure ASCII, so toLatin1 loses nothing, and a sequence such as %FF
    // comes back as that single byte.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::string lastPathComponent(const QUrl& url)
{
    std::string path = fileURLPath(url);
    // Stops at one character so that the root "/" survives; "/a/b/" becomes "/a/b", then "b".
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && path.size() > 1) {
        path.erase(0, slash + 1);
    }
    return replacingInvalidUtf8(path);
}

std::string lastPathComponent(const std::string& url)
{
    return lastPathComponent(QUrl(QString::fromStdString(url)));
}

std::string shownFileName(std::string_view name)
{
    QString shown = QString::fromStdString(replacingInvalidUtf8(name));
    // Each replaced character fits one UTF-16 unit, so surrogate pairs pass through intact.
    for (QChar& character : shown) {
        const char16_t unit = character.unicode();
        if (character.category() == QChar::Other_Control || (unit >= 0x202A && unit <= 0x202E)
            || (unit >= 0x2066 && unit <= 0x2069)) {
            character = QChar::ReplacementCharacter;
        }
    }
    return shown.toStdString();
}
