/*
 * Shows an AI connection as a link row whose second line, trailing badge and accessibility state
 * are derived from one status value. The widgets are built in a temporary Parts, passed to the
 * base row and kept as pointers. Construction and a changed status both run apply(), which uses
 * the small predicates below to decide what the row says. accessibleValue() then composes the
 * spoken value from the same label and status.
 */
#include "Views/Settings/Components/SettingsProviderRow.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/AIProviderLogo.h"
#include "Views/Settings/Components/AIProviderStatusView.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/Settings/SettingsNavigator.h"
#include "Views/Settings/SettingsRoute.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

bool isConfigured(AIProviderPresentationState status)
{
    return status == AIProviderPresentationState::inUse || status == AIProviderPresentationState::connected;
}

// apply() tests this before using isConfigured(), so a locked connection does not read "Not
// configured".
bool isLocked(AIProviderPresentationState status)
{
    return status == AIProviderPresentationState::locked || status == AIProviderPresentationState::defaultLocked;
}

// Counts a default that is locked or still needs setup as current, so being current does not imply
// being usable.
bool isCurrent(AIProviderPresentationState status)
{
    return status == AIProviderPresentationState::inUse || status == AIProviderPresentationState::defaultNeedsSetup
           || status == AIProviderPresentationState::defaultLocked;
}

// Leaves out the states the second line already tells: connected reads "Configured" there, and the
// locked ones show their own words.
bool showsBadge(AIProviderPresentationState status)
{
    return status == AIProviderPresentationState::inUse || status == AIProviderPresentationState::defaultNeedsSetup
           || status == AIProviderPresentationState::connecting;
}

} // namespace

// Collects the widgets before the base row is constructed, since its constructor takes them as
// arguments. It holds plain pointers, so the widgets live on after it is gone.
struct SettingsProviderRow::Parts {
    AIProviderLogo* logo;
    QWidget* logoFrame;
    QLabel* title;
    QLabel* method;
    QLabel* setup;
    QWidget* secondLine;
    AIProviderStatusView* badge;

    Parts(AIConnectionOption option, AIProviderPresentationState status, const OrvaneViewContext* context)
        : logo(new AIProviderLogo(providerOf(option), 22, QColor())), logoFrame(new QWidget),
          title(new QLabel(QString::fromUtf8(displayName(option).data(), displayName(option).size()))),
          method(new QLabel), setup(new QLabel), secondLine(new QWidget),
          badge(new AIProviderStatusView(status, context))
    {
        // A fixed 28-px frame around the 22-px logo leaves 3 px on each side.
        logoFrame->setFixedSize(28, 28);
        auto* logoLayout = new QHBoxLayout(logoFrame);
        logoLayout->setContentsMargins(0, 0, 0, 0);
        logoLayout->addWidget(logo, 0, Qt::AlignCenter);

        const std::string_view methodLabel = authenticationLabel(option);
        // The separator belongs to this label, so that the setup words after it can have a colour
        // of their own.
        method->setText(QString::fromUtf8(methodLabel.data(), methodLabel.size()) + QStringLiteral(" · "));
        for (QLabel* part : {method, setup}) {
            part->setFont(SettingsTextStyle::subheadline());
        }
        badge->setFont(SettingsTextStyle::subheadline());

        auto* line = new QHBoxLayout(secondLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(method);
        line->addWidget(setup);
        // Takes up the spare width, keeping the two labels together at the leading edge.
        line->addStretch();
    }
};

SettingsProviderRow::SettingsProviderRow(AIConnectionOption option, AIProviderPresentationState status,
                                         const OrvaneViewContext* context, QWidget* parent)
    : SettingsProviderRow(option, status, Parts(option, status, context), parent)
{
}

SettingsProviderRow::SettingsProviderRow(AIConnectionOption option, AIProviderPresentationState status,
                                         const Parts& parts, QWidget* parent)
    : SettingsLinkRow(parts.logoFrame, parts.title, parts.secondLine, parts.badge, {.columns = 12, .lines = 2}, parent),
      option_(option), status_(status), logo_(parts.logo), method_(parts.method), setup_(parts.setup),
      badge_(parts.badge)
{
    setAction([this] {
        // Looked up on the click; without a navigator nothing opens.
        if (SettingsNavigator* navigator = SettingsNavigator::of(this)) {
            navigator->open(SettingsRoute::aiConnection(option_));
        }
    });
    apply();
}

void SettingsProviderRow::setStatus(AIProviderPresentationState status)
{
    // An unchanged status returns without touching the labels or sending another accessibility
    // notification.
    if (status != status_) {
        status_ = status;
        apply();
    }
}

void SettingsProviderRow::apply()
{
    TarrowWindowTheme::setTextRole(method_, TarrowTextRole::secondary);
    const bool configured = isConfigured(status_);
    // A credential in a locked keyring: its state is that, in place of "Configured".
    if (isLocked(status_)) {
        setup_->setText(QString::fromUtf8(AIProviderStatusView::text(status_)));
        TarrowWindowTheme::setTextRole(setup_, TarrowTextRole::warning);
    } else {
        // A status of connecting reads "Not configured" here, while the badge beside it shows the
        // attempt.
        setup_->setText(configured ? QStringLiteral("Configured") : QStringLiteral("Not configured"));
        TarrowWindowTheme::setTextRole(setup_, configured ? TarrowTextRole::success : TarrowTextRole::secondary);
    }
    badge_->setState(status_);
    badge_->setVisible(showsBadge(status_));
    setAccessibleSelected(isCurrent(status_));
    // Comes last, since accessibleValue() reads the text that was just put in `setup_`.
    notifyAccessibleValueChanged();
}

// For a connection in use this gives "Configured, " and the badge's words. A locked one gives its
// setup text alone, which already holds the status words, so they are not spoken twice.
QString SettingsProviderRow::accessibleValue() const
{
    QString value = setup_->text();
    if (showsBadge(status_)) {
        value += QStringLiteral(", ") + QString::fromUtf8(AIProviderStatusView::text(status_));
    }
    return value;
}
