#pragma once

#include "Support/SharedText.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "Views/Components/CopyFeedback.h"
#include "Views/OrvaneViewContext.h"

#include <string>

// The square 28 × 28 button that puts one text on the clipboard and shows a check mark for
// 0.7 s after the clipboard took it (a refusal changes nothing). A button shown only on hover
// (`shownWithoutFocus` false) is transparent and ignores the pointer, but becomes visible and
// usable when it takes keyboard focus. Hover, press, focus and the copied look each ease over
// 0.1 s; screen readers hear "Copy summary" or "Summary copied".
class OutputCopyButton final : public TarrowEnvironmentButton {
public:
    static constexpr int side = 28;

    OutputCopyButton(const OrvaneViewContext& context, SharedText text, std::string contentName,
                     bool shownWithoutFocus = true, QWidget* parent = nullptr);

    void setText(SharedText text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }
    void setContentName(std::string contentName);
    void setShownWithoutFocus(bool shown);

    bool isCopied() const { return feedback_.isCopied(); }
    // Copies the text, as a click does.
    void copy();

    QString helpText() const;
    QString accessibleLabel() const override;
    QSize sizeHint() const override { return {side, side}; }

    // "summary" → "Summary", "long text" → "Long Text".
    static QString capitalizedWords(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyboardFocusChanged() override { updatePresence(); }
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<TarrowAnimation> changeAnimation() const;
    void copiedChanged(bool animated);
    void updatePresence();

    OrvaneViewContext context_;
    SharedText text_;
    std::string contentName_;
    bool shownWithoutFocus_;
    CopyFeedback feedback_;
    TarrowSymbolReplaceEffect symbol_;
    TarrowAnimatedValue<double> copiedLook_;
    TarrowAnimatedValue<double> opacity_;
};
