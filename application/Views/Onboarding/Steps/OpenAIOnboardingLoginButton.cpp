#include "Views/Onboarding/Steps/OpenAIOnboardingLoginButton.h"

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"
#include "Views/Settings/AIProviderLogo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double buttonHorizontalPadding = 14;
constexpr double spacing = 11;
constexpr double logoSize = 19;
constexpr double spinnerSize = 16;

bool isConnected(const ChatGPTConnectionState& connection)
{
    return std::holds_alternative<ChatGPTConnectionState::Connected>(connection.value);
}

} // namespace

OpenAIOnboardingLoginButton::OpenAIOnboardingLoginButton(const OrvaneViewContext& context, QWidget* parent)
    : TarrowEnvironmentButton(parent),
      spinner_(new OrvaneSpinner(context.frameClock, spinnerSize, OnboardingPalette::canvas, this))
{
    OrvaneSymbolPaths::registerAll();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(minimumHeight) + 2 * ringRoom);
    easeInteraction(context.frameClock, OnboardingMotion::feedback);
    spinner_->hide();
    setState(ChatGPTConnectionState{}, false);
}

QString OpenAIOnboardingLoginButton::title(const ChatGPTConnectionState& connection, bool selected)
{
    if (std::holds_alternative<ChatGPTConnectionState::Connecting>(connection.value)) {
        return QStringLiteral("Waiting for ChatGPT…");
    }
    if (isConnected(connection)) {
        return selected ? QStringLiteral("Connected to ChatGPT") : QStringLiteral("Use ChatGPT account");
    }
    return QStringLiteral("Log in with ChatGPT");
}

std::string OpenAIOnboardingLoginButton::trailingSymbol(const ChatGPTConnectionState& connection, bool selected)
{
    if (std::holds_alternative<ChatGPTConnectionState::Connecting>(connection.value)) {
        return {};
    }
    return isConnected(connection) && selected ? "checkmark.circle.fill" : "arrow.up.right";
}

bool OpenAIOnboardingLoginButton::isConnecting() const
{
    return std::holds_alternative<ChatGPTConnectionState::Connecting>(connection_.value);
}

void OpenAIOnboardingLoginButton::setState(const ChatGPTConnectionState& connection, bool selected)
{
    connection_ = connection;
    setAccessibleSelected(selected);
    setText(title(connection_, selected));
    setAccessibleName(text());
    setEnabled(!isConnecting());
    setCursor(isConnecting() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    spinner_->setVisible(isConnecting());
    update();
}

QSize OpenAIOnboardingLoginButton::sizeHint() const
{
    return QSize(320, static_cast<int>(minimumHeight) + 2 * ringRoom);
}

QRectF OpenAIOnboardingLoginButton::shape() const
{
    return QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
}

bool OpenAIOnboardingLoginButton::hitButton(const QPoint& position) const
{
    return shape().contains(position);
}

void OpenAIOnboardingLoginButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const QRectF button = shape();
    spinner_->move(static_cast<int>(button.right() - buttonHorizontalPadding - spinnerSize),
                   static_cast<int>(button.center().y() - spinnerSize / 2));
}

void OpenAIOnboardingLoginButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF button = shape();

    if (const double focus = focusAmount(); focus > 0) {
        painter.setPen(QPen(withOpacity(OnboardingPalette::accent, 0.9 * focus), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring keeps the button's corner radius, 3 points out.
        painter.drawPath(tarrowRoundedRect(button.adjusted(-3, -3, 3, 3), cornerRadius));
    }

    // Pressed: a little smaller about the centre (not under reduced motion) and a little fainter.
    const double pressed = pressAmount();
    const double scale = TarrowMotionPreference::shared().reduceMotion() ? 1 : 1 - 0.015 * pressed;
    painter.translate(button.center());
    painter.scale(scale, scale);
    painter.translate(-button.center());
    painter.setOpacity((isConnecting() ? 0.86 : 1) * (1 - 0.08 * pressed));

    painter.fillPath(tarrowRoundedRect(button, cornerRadius),
                     withOpacity(OnboardingPalette::primary, 0.88 + 0.08 * (isConnecting() ? 0 : hoverAmount())));

    double x = button.left() + buttonHorizontalPadding;
    AIProviderLogo::paint(painter, AIProvider::openAI,
                          QRectF(x, button.center().y() - logoSize / 2, logoSize, logoSize), OnboardingPalette::canvas);
    x += logoSize + spacing;

    const std::string trailing = trailingSymbol(connection_, isAccessibleSelected());
    const bool check = trailing == "checkmark.circle.fill";
    const TarrowFontSpec& trailingFont = check ? OnboardingTypography::checkGlyph : OnboardingTypography::glyph;
    const double trailingWidth = trailing.empty() ? spinnerSize : TarrowSymbolImage::glyphSize(trailingFont);
    const double trailingLeft = button.right() - buttonHorizontalPadding - trailingWidth;

    const QFont titleFont = OnboardingTypography::headline.font();
    const QFontMetricsF metrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(OnboardingPalette::canvas);
    const double titleWidth = std::max(0.0, trailingLeft - spacing - x);
    painter.drawText(QRectF(x, button.top(), titleWidth, button.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, titleWidth));
    if (!trailing.empty()) {
        TarrowSymbolImage::paint(painter, trailing, QPointF(trailingLeft + trailingWidth / 2, button.center().y()),
                                 trailingFont, OnboardingPalette::canvas);
    }
}
