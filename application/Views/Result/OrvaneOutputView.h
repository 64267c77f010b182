#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "Support/Subscription.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/Markdown/MarkdownDocumentStyle.h"
#include "DesignSystem/OrvaneAccessibleView.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/OrvaneViewContext.h"

#include <QMargins>

#include <memory>
#include <optional>
#include <string>

class FollowingOutputScrollView;
class KeyboardFocusOutline;
class OrvaneMarkdownView;
class OutputCopyButton;

// The Markdown text of one result slot: while it streams, the text so far, kept in view as it
// grows and not selectable; once finished, the stored output, selectable, with the copy button
// and the plug-in bar in a column at the top trailing corner that does not scroll. The text
// keeps a 38-point trailing margin for that column in the panel's direction, whatever the
// text's own direction. As tall as its text, from 170 to 244 points; longer text scrolls
// inside. The text is the one focus stop: screen readers meet it named as the view is ("Summary",
// "Summary in progress" while it streams), and the page and arrow keys scroll it (the arrows move
// the caret of a finished text, which the view keeps in sight); while the keyboard is in it, an
// accent outline runs around the view.
class OrvaneOutputView final : public TarrowEnvironmentView, public OrvaneAccessibleDescription {
public:
    struct Inputs {
        OrvaneHistoryItem item;
        OrvaneAction action = OrvaneAction::summarize;
        SharedText text;
        std::optional<OrvaneOutput> output;
        double baseFontSize = 15;
    };

    // What the view asks for; where the panel has less room it takes less and scrolls.
    static constexpr int smallestHeight = 170;
    static constexpr int largestHeight = 244;
    static constexpr int trailingTextMargin = 38;

    // `startsFollowingLatest` seeds the scroll view's follow flag once, when it is made.
    OrvaneOutputView(const OrvaneViewContext& context, Inputs inputs, bool startsFollowingLatest,
                     QWidget* parent = nullptr);
    ~OrvaneOutputView() override;

    // Renders the new inputs on the next event-loop turn, updating the widgets in place.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    FollowingOutputScrollView* scrollView() const { return scrollView_; }
    OrvaneMarkdownView* markdownView() const { return markdown_; }
    // The copy button of a finished output, else nullptr.
    OutputCopyButton* copyButton() const { return copyButton_; }
    QWidget* actionsColumn() const { return actionsColumn_; }
    // The person could have seen it: it was on screen at least once.
    bool hasBeenShown() const { return hasBeenShown_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleName() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    // Renders the inputs that arrived while the view was hidden.
    void renderDeferredNow() const;
    void applyStyle(const TarrowResolvedTheme& theme);
    void renderActions();
    void placeChildren();
    // Tells the layout above when the text's height, within the view's bounds, changed.
    void textHeightChanged();
    // The text's background follows the one colour the panel paints behind its content.
    void followPanelBackground();

    OrvaneViewContext context_;
    Inputs inputs_;
    FollowingOutputScrollView* scrollView_;
    OrvaneMarkdownView* markdown_;
    // Around the view while the keyboard is in the text.
    KeyboardFocusOutline* focusOutline_;
    QWidget* actionsColumn_ = nullptr;
    OutputCopyButton* copyButton_ = nullptr;
    std::optional<OrvaneOutput> shownActionsOutput_;
    std::optional<MarkdownDocumentStyle> appliedStyle_;
    QMargins textMargins_;
    int reportedHeight_ = 0;
    bool hasBeenShown_ = false;
    mutable bool renderDeferred_ = false;
    RenderOncePerTurn renders_;
    Subscription panelBackground_;
};
