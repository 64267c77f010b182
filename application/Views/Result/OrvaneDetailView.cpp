#include "Views/Result/OrvaneDetailView.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneActionTabs.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Components/PageColumnLayout.h"
#include "Views/Result/OrvaneOutputPresentation.h"
#include "Views/Result/OrvaneOutputSkeleton.h"
#include "Views/Result/OrvaneOutputView.h"
#include "Views/Result/TranslationOriginalDisclosure.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QLabel* textLabel(const QString& text, const TarrowFontSpec& font, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

OrvaneDetailView::OrvaneDetailView(const OrvaneViewContext& context, Inputs inputs,
                                   std::function<void(OrvaneAction)> onSelectAction, std::function<void()> onRetry,
                                   QWidget* parent)
    : TarrowEnvironmentView(parent), context_(context), inputs_(std::move(inputs)), onRetry_(std::move(onRetry)),
      tabs_(new OrvaneActionTabs(context, {}, std::move(onSelectAction))),
      layout_(new PageColumnLayout(minimumPageHeight, this)),
      transition_(new TarrowSnapshotTransition(context.frameClock, this)), renders_(this, [this] { render(); })
{
    OrvaneSymbolPaths::registerAll();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    layout_->addWidget(tabs_);
    renders_.renderNow();
}

OrvaneDetailView::~OrvaneDetailView() = default;

void OrvaneDetailView::setInputs(Inputs inputs)
{
    inputs_ = std::move(inputs);
    renders_.schedule();
}

bool OrvaneDetailView::isFading() const
{
    return transition_->isRunning();
}

OrvaneOutputPhase OrvaneDetailView::selectedPhase() const
{
    const auto found = inputs_.phases.find(inputs_.selectedAction);
    return found != inputs_.phases.end() ? found->second : OrvaneOutputPhase{OrvaneOutputPhase::Idle{}};
}

void OrvaneDetailView::render()
{
    tabs_->setInputs({inputs_.selectedAction, inputs_.phases, std::nullopt, true});
    const OrvaneOutputPhase phase = selectedPhase();
    const auto presentation = OrvaneOutputPresentation::of(phase);
    const bool waiting = OrvaneOutputPresentation::isWaitingForFirstToken(phase);
    const Content content = presentation                                                      ? Content::output
                            : std::holds_alternative<OrvaneOutputPhase::Failure>(phase.value) ? Content::failure
                                                                                              : Content::skeleton;
    const bool waitingFlipped = waiting != waiting_;
    waiting_ = waiting;

    const auto* failure = std::get_if<OrvaneOutputPhase::Failure>(&phase.value);
    const bool failureChanged = failure != nullptr && failure->message != failureMessage_;
    failureMessage_ = failure != nullptr ? failure->message : std::string();
    const bool replace =
        area_ == nullptr || areaAction_ != inputs_.selectedAction || content != content_ || failureChanged;
    if (replace) {
        std::optional<TarrowAnimation> animation;
        if (area_ != nullptr && waitingFlipped && !TarrowMotionPreference::shared().reduceMotion()) {
            animation = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.18);
        }
        if (area_ != nullptr) {
            transition_->remove(area_, {.opacity = 0}, animation);
            delete std::exchange(area_, nullptr);
            outputView_ = nullptr;
            disclosure_ = nullptr;
        }
        content_ = content;
        areaAction_ = inputs_.selectedAction;
        area_ = buildArea(content);
        layout_->addWidget(area_);
        area_->show();
        transition_->insert(area_, {.opacity = 0}, animation);
    }
    if (content == Content::output) {
        OrvaneOutputView::Inputs viewInputs{inputs_.item, inputs_.selectedAction, presentation->text,
                                            presentation->output, inputs_.resultFontSize};
        // The panel keeps its views while it is compact: an answer that streamed there unseen
        // is new to the person when it shows finished, and starts at its top.
        const bool seededFollowingUnseen = outputView_ != nullptr && outputViewStartsFollowing_
                                           && !presentation->startsFollowingLatest && !outputView_->hasBeenShown();
        if (seededFollowingUnseen) {
            delete std::exchange(outputView_, nullptr);
        }
        if (outputView_ == nullptr) {
            outputView_ = new OrvaneOutputView(context_, std::move(viewInputs), presentation->startsFollowingLatest);
            outputViewStartsFollowing_ = presentation->startsFollowingLatest;
            static_cast<QBoxLayout*>(area_->layout())->insertWidget(0, outputView_);
        } else {
            outputView_->setInputs(std::move(viewInputs));
        }
        const bool wantsDisclosure = inputs_.selectedAction == OrvaneAction::translate && presentation->output;
        if (wantsDisclosure && disclosure_ == nullptr) {
            disclosure_ = new TranslationOriginalDisclosure(context_, inputs_.item.sourceText());
            area_->layout()->addWidget(disclosure_);
        }
    }
}

QWidget* OrvaneDetailView::buildArea(Content content)
{
    if (content == Content::skeleton) {
        return new OrvaneOutputSkeleton(context_, inputs_.selectedAction);
    }
    auto* area = new QWidget;
    area->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (content == Content::output) {
        return area;
    }
    const OrvaneOutputPhase phase = selectedPhase();
    const auto& failure = std::get<OrvaneOutputPhase::Failure>(phase.value);
    const auto theme = environment().theme;
    area->setMinimumHeight(172);
    column->setSpacing(16);
    column->addStretch();
    auto* symbol = new QLabel;
    const double ratio = devicePixelRatioF();
    symbol->setPixmap(TarrowSymbolImage::image("exclamationmark.triangle", 30, theme.secondaryLabel,
                                               TarrowSymbolImage::weightFor(QFont::Light), ratio));
    symbol->setAlignment(Qt::AlignHCenter);
    column->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        textLabel(QString::fromStdString(failure.message), OrvanePanelTypography::failureTitle, theme.primaryLabel));
    texts->addWidget(textLabel(QStringLiteral("The original copied text is still available."),
                               OrvanePanelTypography::failureDetail, theme.tertiaryLabel));
    column->addLayout(texts);
    auto* retry = new QPushButton(QStringLiteral("Try again"));
    retry->setObjectName(QStringLiteral("tryAgain"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFont(OrvanePanelTypography::retry.font());
    const QColor accent = theme.accent;
    const QColor label = OrvaneSystemColors::usesLightAccentForeground(accent) ? Qt::white : Qt::black;
    retry->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 5px;"
                       " padding: 3px 10px; } QPushButton:pressed { background: %3; }")
            .arg(accent.name(QColor::HexArgb), label.name(), accent.darker(115).name(QColor::HexArgb)));
    QObject::connect(retry, &QPushButton::clicked, this, [this] {
        if (onRetry_) {
            onRetry_();
        }
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    return area;
}
