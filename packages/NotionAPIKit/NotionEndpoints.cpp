#include "NotionAPIKit/NotionEndpoints.h"

const QUrl& NotionEndpoints::pagesURL()
{
    static const QUrl url(QStringLiteral("https://api.notion.com/v1/pages"), QUrl::StrictMode);
    return url;
}
