/*
 * Checks which links reach the desktop's URL handlers. One catcher object is registered for four
 * schemes, so QDesktopServices calls its slot instead of starting a program, and the test compares
 * open()'s results with the URLs that were caught.
 */
#include "linux/desktop/DesktopBrowserOpening.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's browser: receives what would be opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void catchUrl(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST(DesktopBrowserOpening, HandsWebPagesAndMailLinksToTheDesktopAndNothingElse)
{
    UrlCatcher catcher;
    for (const char* scheme : {"https", "file", "mailto", "javascript"}) {
        // Qt finds the slot by this name at run time. The two refused schemes are registered too,
        // so a link wrongly passed on would raise the count below.
        QDesktopServices::setUrlHandler(scheme, &catcher, "catchUrl");
    }
    DesktopBrowserOpening browser;

    const std::string authorize = "https://auth.example.com/oauth/authorize?client_id=app&state=a%2Fb";
    EXPECT_TRUE(browser.open(authorize));
    EXPECT_FALSE(browser.open("file:///etc/passwd"));
    EXPECT_FALSE(browser.open("javascript:alert(1)"));
    EXPECT_FALSE(browser.open("not a url"));
    EXPECT_TRUE(browser.open("mailto:someone@example.com?subject=Hello%20there"));
    // Stops here on a wrong count, since the next lines index the list.
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toEncoded().toStdString(), authorize);
    EXPECT_EQ(catcher.urls[1].toEncoded().toStdString(), "mailto:someone@example.com?subject=Hello%20there");

    for (const char* scheme : {"https", "file", "mailto", "javascript"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

#include "DesktopBrowserOpeningTests.moc"
