#pragma once

#include "TarrowKit/App/Views/Shared/HeaderGlyphButton.h"

#include <string>

// A header button whose glyph is a symbol in the header icon font.
class HeaderIcon final : public HeaderGlyphButton {
public:
    HeaderIcon(std::string systemName, bool isActive, QColor activeColor, const QString& help,
               std::function<void()> action, QWidget* parent = nullptr);

    const std::string& systemName() const { return systemName_; }
    void setSystemName(std::string systemName);

private:
    void paintSymbol(QPainter& painter, const QRectF& square, const QColor& color) const;

    std::string systemName_;
};
