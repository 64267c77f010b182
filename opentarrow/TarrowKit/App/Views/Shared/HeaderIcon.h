#pragma once

#include "TarrowKit/App/Views/Shared/HeaderGlyphButton.h"

#include <memory>
#include <string>

class TarrowFrameClock;
class TarrowSymbolReplaceEffect;

// A header button whose glyph is a symbol in the header icon font. With a frame clock, a new
// symbol replaces the old one with the replace effect over 0.16 s, easing out (at once with
// reduced motion); without one it swaps at once.
class HeaderIcon final : public HeaderGlyphButton {
public:
    HeaderIcon(std::string systemName, bool isActive, QColor activeColor, const QString& help,
               std::function<void()> action, QWidget* parent = nullptr);
    ~HeaderIcon() override;

    // The clock must outlive the icon.
    void animateSymbolChanges(TarrowFrameClock& frameClock);
    bool isReplacingSymbol() const;

    const std::string& systemName() const { return systemName_; }
    void setSystemName(std::string systemName);

private:
    void paintSymbol(QPainter& painter, const QRectF& square, const QColor& color) const;

    std::string systemName_;
    std::unique_ptr<TarrowSymbolReplaceEffect> replaceEffect_;
};
