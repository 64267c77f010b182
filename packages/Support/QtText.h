#pragma once

#include <QString>

#include <string_view>

// UTF-8 text as a QString, for the places where our texts meet Qt's.
inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
