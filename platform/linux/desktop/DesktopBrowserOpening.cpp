/*
 * Parses the URL strictly and checks its scheme before handing it to the desktop; false means
 * refused or not opened.
 */
#include "linux/desktop/DesktopBrowserOpening.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopBrowserOpening::open(const std::string& url)
{
    const QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    // QUrl lower-cases the scheme, so "HTTPS:" matches too.
    if (!parsed.isValid() || (parsed.scheme() != "https" && parsed.scheme() != "http" && parsed.scheme() != "mailto")) {
        return false;
    }
    return QDesktopServices::openUrl(parsed);
}
