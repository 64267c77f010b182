#include "Views/Settings/Components/SettingsProviderRow.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/AIProviderLogo.h"
#include "Views/Settings/Components/AIProviderStatusView.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/Settings/SettingsNavigator.h"
#include "Views/Settings/SettingsRoute.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

bool isConfigured(AIProviderPresentationState status)
{
    return status == AIProviderPresentationState::inUse || status == AIProviderPresentationState::connected;
}

bool showsBadge(AIProviderPresentationState status)
{
    return status == AIProviderPresentationState::inUse || status == AIProviderPresentationState::defaultNeedsSetup
        || status == AIProviderPresentationState::connecting;
}

} // namespace

SettingsProviderRow::SettingsProviderRow(AIConnectionOption option, AIProviderPresentationState status,
                                         const OrvaneViewContext* context, QWidget* parent)
    : QAbstractButton(parent)
    , option_(option)
    , status_(status)
    , logo_(new AIProviderLogo(providerOf(option), 22, QColor(), this))
    , title_(new QLabel(QString::fromUtf8(displayName(option).data(), displayName(option).size()), this))
    , method_(new QLabel(this))
    , setup_(new QLabel(this))
    , badge_(new AIProviderStatusView(status, context, this))
{
    setCheckable(true);
    // A button's children would draw in ButtonText; the row's texts and badge use the
    // window's roles like the rest of the page.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_->text());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const std::string_view methodLabel = authenticationLabel(option);
    method_->setText(QString::fromUtf8(methodLabel.data(), methodLabel.size()) + QStringLiteral(" · "));
    for (QLabel* part : {method_, setup_}) {
        part->setFont(SettingsTextStyle::subheadline());
    }
    badge_->setFont(SettingsTextStyle::subheadline());

    auto* logoFrame = new QWidget(this);
    logoFrame->setFixedSize(28, 28);
    auto* logoLayout = new QHBoxLayout(logoFrame);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(logo_, 0, Qt::AlignCenter);
    logo_->setParent(logoFrame);

    auto* secondLine = new QHBoxLayout;
    secondLine->setSpacing(0);
    secondLine->addWidget(method_);
    secondLine->addWidget(setup_);
    secondLine->addStretch();

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addLayout(secondLine);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(logoFrame, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(badge_, 0, Qt::AlignVCenter);

    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(this, &QAbstractButton::clicked, this, [this] { openPage(); });
    apply();
}

void SettingsProviderRow::setStatus(AIProviderPresentationState status)
{
    if (status != status_) {
        status_ = status;
        apply();
    }
}

QSize SettingsProviderRow::sizeHint() const
{
    return layout()->sizeHint();
}

void SettingsProviderRow::paintEvent(QPaintEvent*)
{
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void SettingsProviderRow::apply()
{
    TarrowWindowTheme::setTextRole(method_, TarrowTextRole::secondary);
    const bool configured = isConfigured(status_);
    setup_->setText(configured ? QStringLiteral("Configured") : QStringLiteral("Not configured"));
    TarrowWindowTheme::setTextRole(setup_, configured ? TarrowTextRole::success : TarrowTextRole::secondary);
    badge_->setState(status_);
    badge_->setVisible(showsBadge(status_));
    setChecked(status_ == AIProviderPresentationState::inUse || status_ == AIProviderPresentationState::defaultNeedsSetup);
}

void SettingsProviderRow::openPage()
{
    if (SettingsNavigator* navigator = SettingsNavigator::of(this)) {
        navigator->open(SettingsRoute::aiConnection(option_));
    }
}
