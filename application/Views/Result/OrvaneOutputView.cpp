#include "Views/Result/OrvaneOutputView.h"

#include "Domain/OrvaneOutputTitle.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowSurface/TarrowHostedContext.h"
#include "Views/Components/FollowingOutputScrollView.h"
#include "Views/Components/KeyboardFocusOutline.h"
#include "Views/Components/OutputCopyButton.h"
#include "Views/Markdown/OrvaneMarkdownView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Clear of the scroll bar, which runs along the same edge.
constexpr int actionsTrailingPadding = FollowingOutputScrollView::scrollBarWidth + 2;
constexpr double outputFocusCornerRadius = 10;

} // namespace

OrvaneOutputView::OrvaneOutputView(const OrvaneViewContext& context, Inputs inputs, bool startsFollowingLatest,
                                   QWidget* parent)
    : TarrowEnvironmentView(parent), context_(context), inputs_(std::move(inputs)),
      scrollView_(new FollowingOutputScrollView(context.clock, startsFollowingLatest, this)),
      markdown_(new OrvaneMarkdownView(context.linkOpener)),
      focusOutline_(new KeyboardFocusOutline({markdown_}, outputFocusCornerRadius, this)),
      renders_(this, [this] { render(); })
{
    OrvaneAccessibleView::installFactory();
    setMaximumHeight(largestHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollView_->setContent(markdown_);
    // The text takes the keyboard; the scroll view around it is no focus stop of its own.
    scrollView_->setFocusPolicy(Qt::NoFocus);
    markdown_->installEventFilter(this);
    QObject::connect(markdown_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                     [this] { textHeightChanged(); });
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues& values) { applyStyle(values.theme); });
    renders_.renderNow();
}

OrvaneOutputView::~OrvaneOutputView() = default;

void OrvaneOutputView::setInputs(Inputs inputs)
{
    inputs_ = std::move(inputs);
    // While the panel is compact its expanded content is hidden: a streaming text is laid out
    // when it is measured or shown again, not at every piece.
    if (parentWidget() != nullptr && !isVisible()) {
        renderDeferred_ = true;
        return;
    }
    renders_.schedule();
}

void OrvaneOutputView::renderDeferredNow() const
{
    if (renderDeferred_) {
        renderDeferred_ = false;
        const_cast<OrvaneOutputView*>(this)->renders_.renderNow();
    }
}

QString OrvaneOutputView::accessibleName() const
{
    const QString title = OrvaneOutputTitle::actionTitle(inputs_.action);
    return inputs_.output ? title : title + QStringLiteral(" in progress");
}

void OrvaneOutputView::render()
{
    applyStyle(environment().theme);
    // A long table or list streams in runs and is written whole once the text is finished. The
    // last text goes in first, while the text may still grow, so that the whole is written and
    // laid out once: finished first, the rows arriving with the end would lay the whole table
    // out a second time.
    const bool finished = inputs_.output.has_value();
    if (!finished) {
        markdown_->setFinished(false);
    }
    markdown_->showMarkdown(inputs_.text);
    markdown_->setFinished(finished);
    renderActions();
    placeChildren();
    scrollView_->settleContent();
    // Qt tells a screen reader of the text's own name change; the view's is told here, once.
    if (const QString name = accessibleName(); markdown_->accessibleName() != name) {
        markdown_->setAccessibleName(name);
        OrvaneAccessibleView::notifyNameChanged(this);
    }
}

void OrvaneOutputView::applyStyle(const TarrowResolvedTheme& theme)
{
    // A new style lays the whole text out again: only when the look changes.
    MarkdownDocumentStyle style = OrvaneMarkdownView::styleFor(theme, inputs_.baseFontSize);
    if (style == appliedStyle_) {
        return;
    }
    appliedStyle_ = style;
    markdown_->setStyle(style);
}

void OrvaneOutputView::renderActions()
{
    if (inputs_.output == shownActionsOutput_ && (actionsColumn_ != nullptr) == inputs_.output.has_value()) {
        return;
    }
    delete std::exchange(actionsColumn_, nullptr);
    copyButton_ = nullptr;
    shownActionsOutput_ = inputs_.output;
    if (!inputs_.output) {
        return;
    }
    const OrvaneOutput& output = *inputs_.output;
    actionsColumn_ = new QWidget(this);
    actionsColumn_->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(actionsColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const std::string contentName = QString(OrvaneOutputTitle::actionTitle(output.action())).toLower().toStdString();
    copyButton_ = new OutputCopyButton(context_, output.text, contentName, true, actionsColumn_);
    column->addWidget(copyButton_, 0, Qt::AlignHCenter);
    if (auto bar = context_.makePluginBar(OrvanePluginExecution{inputs_.item, output})) {
        column->addWidget(bar.release(), 0, Qt::AlignHCenter);
    }
    actionsColumn_->show();
}

int OrvaneOutputView::heightForWidth(int width) const
{
    renderDeferredNow();
    // Layouts ask at widths the view never takes: a text surely taller than the view can be, or
    // already that tall at a width no narrower, answers without being laid out at each. The
    // scrolled content is the text with its margins, and the scroll view's end marker.
    if (markdown_->surelyAsTallAs(largestHeight) || markdown_->laidOutAsTallAs(largestHeight - 1, width)) {
        return largestHeight;
    }
    const int content = markdown_->heightForWidth(std::max(1, width)) + 1;
    return std::clamp(content, smallestHeight, largestHeight);
}

QSize OrvaneOutputView::sizeHint() const
{
    const int width = this->width() > 1 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

void OrvaneOutputView::textHeightChanged()
{
    // The text as it is laid out now; measuring at another width would lay it out again, and the
    // size of a text surely taller than the view would finish its layout before it is needed.
    const QMargins& margins = textMargins_;
    const int height = markdown_->surelyAsTallAs(largestHeight)
                           ? largestHeight
                           : std::clamp(static_cast<int>(std::ceil(markdown_->document()->size().height()))
                                            + margins.top() + margins.bottom() + 1,
                                        smallestHeight, largestHeight);
    if (height != reportedHeight_) {
        reportedHeight_ = height;
        updateGeometry();
    }
}

void OrvaneOutputView::placeChildren()
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The margins belong to the scrolled text and follow the panel's direction, not the text's.
    const QMargins margins =
        rightToLeft ? QMargins(trailingTextMargin, 0, 2, 8) : QMargins(2, 0, trailingTextMargin, 8);
    if (margins != textMargins_) {
        textMargins_ = margins;
        markdown_->setTextMargins(margins);
    }
    scrollView_->setGeometry(rect());
    focusOutline_->setGeometry(rect());
    focusOutline_->raise();
    if (actionsColumn_ != nullptr) {
        const QSize size = actionsColumn_->sizeHint();
        const int x = rightToLeft ? actionsTrailingPadding : width() - actionsTrailingPadding - size.width();
        actionsColumn_->setGeometry(x, 0, size.width(), size.height());
        actionsColumn_->raise();
    }
}

void OrvaneOutputView::resizeEvent(QResizeEvent* event)
{
    TarrowEnvironmentView::resizeEvent(event);
    placeChildren();
    // The hint's width is the view's own, and the layout above keeps the hint until told: with
    // the old width it would measure the text there and lay it out twice at every request.
    if (event->size().width() != event->oldSize().width()) {
        updateGeometry();
    }
}

void OrvaneOutputView::showEvent(QShowEvent* event)
{
    followPanelBackground();
    renderDeferredNow();
    TarrowEnvironmentView::showEvent(event);
    hasBeenShown_ = true;
}

void OrvaneOutputView::followPanelBackground()
{
    // A streamed text changes and scrolls at every update: over a background of its own, the
    // panel's backdrop under it is not painted again each time.
    TarrowHostedContext* context = TarrowHostedContext::of(this);
    if (context == nullptr) {
        panelBackground_ = Subscription();
        scrollView_->setContentBackground(std::nullopt);
        return;
    }
    panelBackground_ = context->expandedBackground.sink(
        [this](const std::optional<QColor>& color) { scrollView_->setContentBackground(color); });
}

bool OrvaneOutputView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != markdown_ || event->type() != QEvent::KeyPress) {
        return TarrowEnvironmentView::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool caretMoves = (markdown_->textInteractionFlags() & Qt::TextSelectableByKeyboard) != 0;
    QScrollBar* bar = scrollView_->verticalScrollBar();
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        std::optional<QAbstractSlider::SliderAction> scroll;
        switch (key->key()) {
        case Qt::Key_PageUp: scroll = QAbstractSlider::SliderPageStepSub; break;
        case Qt::Key_PageDown: scroll = QAbstractSlider::SliderPageStepAdd; break;
        case Qt::Key_Up: scroll = QAbstractSlider::SliderSingleStepSub; break;
        case Qt::Key_Down: scroll = QAbstractSlider::SliderSingleStepAdd; break;
        case Qt::Key_Home: scroll = QAbstractSlider::SliderToMinimum; break;
        case Qt::Key_End: scroll = QAbstractSlider::SliderToMaximum; break;
        default: break;
        }
        const bool pageKey = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        if (scroll && (pageKey || !caretMoves)) {
            bar->triggerAction(*scroll);
            return true;
        }
    }
    if (caretMoves) {
        // Once the text has handled the key, its caret is kept in sight.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QRect caret = markdown_->cursorRect();
                const QPoint centre = markdown_->viewport()->mapTo(scrollView_->widget(), caret.center());
                scrollView_->ensureVisible(centre.x(), centre.y(), 0, caret.height());
            },
            Qt::QueuedConnection);
    }
    return TarrowEnvironmentView::eventFilter(watched, event);
}

bool OrvaneOutputView::event(QEvent* event)
{
    // The actions column asks for a new size when the plug-in bar gains, loses or shows buttons.
    if (event->type() == QEvent::LayoutRequest) {
        placeChildren();
    }
    return TarrowEnvironmentView::event(event);
}

void OrvaneOutputView::changeEvent(QEvent* event)
{
    TarrowEnvironmentView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeChildren();
    }
}
