#include "NotionAPIKit/NotionPageID.h"

#include "NotionAPIKit/NotionPageIDError.h"
#include "Support/UnicodeText.h"

#include <QRegularExpression>
#include <QString>

namespace {

const QString dashedPageIDPattern =
    QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");

const QRegularExpression& dashedPageIDExpression()
{
    static const QRegularExpression expression(dashedPageIDPattern);
    return expression;
}

const QRegularExpression& undashedPageIDExpression()
{
    static const QRegularExpression expression(QStringLiteral("[0-9a-fA-F]{32}"));
    return expression;
}

const QRegularExpression& wholeDashedPageIDExpression()
{
    static const QRegularExpression expression(QRegularExpression::anchoredPattern(dashedPageIDPattern));
    return expression;
}

// 32 digits cut into groups of 8, 4, 4, 4 and 12, joined with "-".
std::string dashedPageID(const std::string& digits)
{
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4)
           + "-" + digits.substr(20, 12);
}

} // namespace

std::string NotionPageID::normalized(std::string_view reference)
{
    std::string trimmed = trimmingWhitespaceAndNewlines(reference);
    const QString text = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    if (const auto dashed = dashedPageIDExpression().match(text); dashed.hasMatch()) {
        return dashed.captured().toLower().toStdString();
    }
    if (const auto undashed = undashedPageIDExpression().match(text); undashed.hasMatch()) {
        return dashedPageID(undashed.captured().toLower().toStdString());
    }
    return trimmed;
}

std::string NotionPageID::validated(std::string_view reference)
{
    std::string pageID = normalized(reference);
    if (!wholeDashedPageIDExpression().match(QString::fromStdString(pageID)).hasMatch()) {
        throw NotionPageIDError::invalidReference();
    }
    return pageID;
}
