#pragma once

#include "Domain/AIProvider.h"

#include <QColor>
#include <QWidget>

#include <string_view>

class QPainter;

// A provider's one-colour mark, fitted with its proportions kept in a centred square of
// `size` points and drawn entirely in `color` (an invalid one: its palette's window text, so
// it follows its text role). Decoration only: it takes no focus and no clicks.
class AIProviderLogo : public QWidget {
public:
    AIProviderLogo(AIProvider provider, double size, QColor color, QWidget* parent = nullptr);

    // The name of the provider's mark, shared with the model pickers' items.
    static std::string_view assetName(AIProvider provider);
    // Draws the mark of `provider` into `square`.
    static void paint(QPainter& painter, AIProvider provider, const QRectF& square, const QColor& color);

    void setColor(const QColor& color);
    AIProvider provider() const { return provider_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AIProvider provider_;
    double size_;
    QColor color_;
};
