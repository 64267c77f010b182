#include "Views/Onboarding/Steps/LaunchAtLoginOnboardingControl.h"

#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "TarrowKit/App/TarrowFontSpec.h"
#include "TarrowKit/App/Views/Controls/TarrowCheckBox.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

LaunchAtLoginOnboardingControl::LaunchAtLoginOnboardingControl(LaunchAtLoginController& controller,
                                                               TarrowFrameClock& frameClock, QWidget* parent)
    : QWidget(parent), controller_(controller),
      checkBox_(new TarrowCheckBox(QStringLiteral("Launch Orvane at login"), this)),
      approvalLink_(new QPushButton(QStringLiteral("Approve in desktop settings"), this)),
      status_(new OnboardingIconLabel("exclamationmark.circle.fill", {}, OnboardingPalette::secondary, this)),
      renderer_(this, [this] { render(); })
{
    checkBox_->setFont(OnboardingTypography::control.font());
    QPalette boxPalette = checkBox_->palette();
    boxPalette.setColor(QPalette::WindowText, OnboardingPalette::primary);
    checkBox_->setPalette(boxPalette);
    checkBox_->setTint(OnboardingPalette::accent, OnboardingPalette::canvas);
    checkBox_->easeInteraction(frameClock, OnboardingMotion::feedback);
    // Only the person's click writes; showing the state never does.
    connect(checkBox_, &TarrowCheckBox::clicked, this, [this](bool checked) { controller_.setEnabled(checked); });

    approvalLink_->setFlat(true);
    approvalLink_->setCursor(Qt::PointingHandCursor);
    approvalLink_->setFont(OnboardingTypography::caption.font());
    approvalLink_->setAutoDefault(false);
    approvalLink_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    QPalette linkPalette = approvalLink_->palette();
    linkPalette.setColor(QPalette::ButtonText, OnboardingPalette::accent);
    approvalLink_->setPalette(linkPalette);
    connect(approvalLink_, &QPushButton::clicked, this, [this] { controller_.openLoginItemsSettings(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(checkBox_, 0, Qt::AlignLeft);
    layout->addWidget(approvalLink_, 0, Qt::AlignLeft);
    layout->addWidget(status_);

    const auto schedule = [this](const auto&) { renderer_.schedule(); };
    subscriptions_.push_back(controller_.state.observe(schedule));
    subscriptions_.push_back(controller_.errorMessage.observe(schedule));
    renderer_.renderNow();
}

void LaunchAtLoginOnboardingControl::render()
{
    using State = LaunchAtLoginController::State;
    const State state = controller_.state();
    checkBox_->setChecked(state == State::enabled);
    approvalLink_->setVisible(state == State::requiresApproval);
    QColor color;
    if (state == State::requiresApproval) {
        statusText_.clear();
    } else if (state == State::unavailable) {
        statusText_ = QStringLiteral("Launch at login is unavailable for this build");
        color = OrvaneSystemColors::warning().dark;
    } else if (const auto& error = controller_.errorMessage()) {
        statusText_ = QString::fromStdString(*error);
        color = OrvaneSystemColors::destructive().dark;
    } else {
        statusText_.clear();
    }
    if (color.isValid()) {
        status_->set("exclamationmark.circle.fill", statusText_, color);
    }
    status_->setVisible(!statusText_.isEmpty());
    showStatus();
}

void LaunchAtLoginOnboardingControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showStatus();
}

void LaunchAtLoginOnboardingControl::showStatus()
{
    if (statusText_.isEmpty()) {
        return;
    }
    const QLabel* label = status_->label();
    const int width = label->width() > 0 ? label->width() : std::max(1, this->width() - 20);
    status_->set(status_->symbol(), elidedToLines(statusText_, label->font(), width, statusLineLimit),
                 status_->color());
}

QString LaunchAtLoginOnboardingControl::elidedToLines(const QString& text, const QFont& font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString shown;
    for (int line = 0; line < lines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) {
            break;
        }
        textLine.setLineWidth(width);
        const QString part = text.mid(textLine.textStart(), textLine.textLength());
        if (line == lines - 1 && textLine.textStart() + textLine.textLength() < text.size()) {
            const QFontMetrics metrics(font);
            shown += metrics.elidedText(part.trimmed() + text.mid(textLine.textStart() + textLine.textLength()),
                                        Qt::ElideRight, width);
        } else {
            shown += part;
        }
    }
    layout.endLayout();
    return shown;
}
