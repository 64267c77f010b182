#include "Views/Settings/Components/AIProviderStatusView.h"

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/OrvaneViewContext.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr double symbolSize = 13;

} // namespace

AIProviderStatusView::AIProviderStatusView(AIProviderPresentationState state, const OrvaneViewContext* context,
                                           QWidget* parent)
    : QWidget(parent), state_(state),
      symbol_(new OrvaneSelectionIconView(OrvaneSelectionIcon::system("checkmark"), symbolSize, this)),
      label_(new QLabel(this))
{
    OrvaneSymbolPaths::registerAll();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    if (context) {
        spinner_ = new OrvaneSpinner(context->frameClock, symbolSize, QColor(), this);
        layout->addWidget(spinner_);
    }
    layout->addWidget(symbol_);
    layout->addWidget(label_);
    apply();
}

void AIProviderStatusView::setState(AIProviderPresentationState state)
{
    if (state != state_) {
        state_ = state;
        apply();
    }
}

const char* AIProviderStatusView::text(AIProviderPresentationState state)
{
    switch (state) {
    case AIProviderPresentationState::inUse: return "In use";
    case AIProviderPresentationState::defaultNeedsSetup: return "Default · Needs setup";
    case AIProviderPresentationState::defaultLocked:
    case AIProviderPresentationState::locked: return "Locked in the keyring";
    case AIProviderPresentationState::connected: return "Connected";
    case AIProviderPresentationState::connecting: return "Connecting…";
    case AIProviderPresentationState::notConfigured: return "Not configured";
    }
    return "";
}

const char* AIProviderStatusView::symbolName(AIProviderPresentationState state)
{
    switch (state) {
    case AIProviderPresentationState::inUse: return "checkmark";
    case AIProviderPresentationState::defaultNeedsSetup: return "exclamationmark.triangle.fill";
    case AIProviderPresentationState::defaultLocked:
    case AIProviderPresentationState::locked: return "lock.fill";
    case AIProviderPresentationState::connected: return "checkmark.circle.fill";
    case AIProviderPresentationState::connecting:
    case AIProviderPresentationState::notConfigured: return nullptr;
    }
    return nullptr;
}

void AIProviderStatusView::apply()
{
    TarrowTextRole role = TarrowTextRole::secondary;
    switch (state_) {
    case AIProviderPresentationState::inUse: role = TarrowTextRole::accent; break;
    case AIProviderPresentationState::defaultNeedsSetup:
    case AIProviderPresentationState::defaultLocked:
    case AIProviderPresentationState::locked: role = TarrowTextRole::warning; break;
    case AIProviderPresentationState::connected: role = TarrowTextRole::success; break;
    case AIProviderPresentationState::connecting:
    case AIProviderPresentationState::notConfigured: break;
    }
    label_->setText(QString::fromUtf8(text(state_)));
    const char* symbol = symbolName(state_);
    symbol_->setVisible(symbol != nullptr);
    if (symbol) {
        symbol_->setIcon(OrvaneSelectionIcon::system(symbol));
    }
    if (spinner_) {
        spinner_->setVisible(state_ == AIProviderPresentationState::connecting);
    }
    TarrowWindowTheme::setTextRole(label_, role);
    TarrowWindowTheme::setTextRole(symbol_, role);
}
