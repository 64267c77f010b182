#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/Components/CopyFeedback.h"
#include "Views/Components/OrvaneAccessibleView.h"
#include "Views/OrvaneViewContext.h"

#include <string>

// The square 28 × 28 button that puts one text on the clipboard and shows a check mark for
// 0.7 s after the clipboard took it (a refusal changes nothing). A button shown only on hover
// (`shownWithoutFocus` false) is transparent and ignores the pointer, but becomes visible and
// usable when it takes keyboard focus. Hover, press, focus and the copied look each ease over
// 0.1 s; screen readers hear "Copy summary" or "Summary copied".
class OutputCopyButton final : public TarrowEnvironmentView, public OrvaneAccessibleDescription {
public:
    static constexpr int side = 28;

    OutputCopyButton(const OrvaneViewContext& context, std::string text, std::string contentName,
                     bool shownWithoutFocus = true, QWidget* parent = nullptr);

    void setText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }
    void setContentName(std::string contentName);
    void setShownWithoutFocus(bool shown);

    bool isCopied() const { return feedback_.isCopied(); }
    // Copies the text, as a click does.
    void copy();

    QString helpText() const;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleName() const override;
    QSize sizeHint() const override { return {side, side}; }

    // "summary" → "Summary", "long text" → "Long Text".
    static QString capitalizedWords(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<TarrowAnimation> changeAnimation() const;
    void copiedChanged(bool animated);
    void setPressed(bool pressed);
    void updatePresence();

    OrvaneViewContext context_;
    std::string text_;
    std::string contentName_;
    bool shownWithoutFocus_;
    bool hovered_ = false;
    bool pressed_ = false;
    CopyFeedback feedback_;
    TarrowSymbolReplaceEffect symbol_;
    TarrowAnimatedValue<double> hover_;
    TarrowAnimatedValue<double> press_;
    TarrowAnimatedValue<double> focus_;
    TarrowAnimatedValue<double> copiedLook_;
    TarrowAnimatedValue<double> opacity_;
};
