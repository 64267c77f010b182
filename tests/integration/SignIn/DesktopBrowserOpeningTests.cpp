#include "linux/DesktopBrowserOpening.h"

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

TEST(DesktopBrowserOpening, HandsWebPagesToTheDesktopAndNothingElse)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "catchUrl");
    QDesktopServices::setUrlHandler("file", &catcher, "catchUrl");
    DesktopBrowserOpening browser;

    const std::string authorize = "https://auth.example.com/oauth/authorize?client_id=app&state=a%2Fb";
    EXPECT_TRUE(browser.open(authorize));
    EXPECT_FALSE(browser.open("file:///etc/passwd"));
    EXPECT_FALSE(browser.open("not a url"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toEncoded().toStdString(), authorize);

    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
}

#include "DesktopBrowserOpeningTests.moc"
