#include "Views/Components/OrvaneActionGlyphs.h"

#include "Domain/OrvaneOutputTitle.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneSymbolPaths.h"

#include <QPainter>

OrvaneActionGlyphs::OrvaneActionGlyphs(std::set<OrvaneAction> actions, QWidget* parent) : TarrowEnvironmentView(parent)
{
    OrvaneSymbolPaths::registerAll();
    setFixedSize(22, 20);
    setActions(std::move(actions));
}

void OrvaneActionGlyphs::setActions(std::set<OrvaneAction> actions)
{
    actions_ = std::move(actions);
    setAccessibleName(QString::fromStdString(accessibilityLabel(actions_)));
    update();
}

std::string_view OrvaneActionGlyphs::symbolName(OrvaneAction action)
{
    return action == OrvaneAction::translate ? "character.bubble" : "text.alignleft";
}

std::string OrvaneActionGlyphs::accessibilityLabel(const std::set<OrvaneAction>& actions)
{
    std::string label;
    for (const OrvaneAction action : EnumCases<OrvaneAction>::values) {
        if (actions.contains(action)) {
            label += label.empty() ? "" : " and ";
            label += OrvaneOutputTitle::actionTitle(action);
        }
    }
    return label.empty() ? "No generated result" : label;
}

void OrvaneActionGlyphs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarrowResolvedTheme theme = environment().theme;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double weight = TarrowSymbolImage::weightFor(QFont::DemiBold);
    const auto glyph = [&](OrvaneAction action, double size, QPointF offset) {
        const QRectF box(centre + offset - QPointF(size / 2, size / 2), QSizeF(size, size));
        TarrowSymbolImage::paint(painter, symbolName(action), box, theme.accent, weight);
    };
    if (actions_.size() >= 2) {
        glyph(OrvaneAction::summarize, 9, QPointF(-4, 2));
        glyph(OrvaneAction::translate, 9, QPointF(4, -2));
    } else if (actions_.size() == 1) {
        glyph(*actions_.begin(), 12, QPointF(0, 0));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.quaternaryLabel);
        painter.drawEllipse(centre, 2.0, 2.0);
    }
}
