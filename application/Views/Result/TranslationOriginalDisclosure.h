#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/OrvaneViewContext.h"

#include <string>

class QGraphicsOpacityEffect;
class QTextBrowser;
class TranslationOriginalHeader;

// Under a finished translation: a hairline and an "Original text" header that expands in place
// into the copied text, verbatim, selectable, laid out in its own writing direction and at most
// 96 points high (it scrolls inside without scroll bars). Each press toggles it with a 0.18 s
// ease-out of the chevron and of the text, which fades and moves in from the top edge; it starts
// collapsed.
class TranslationOriginalDisclosure final : public TarrowEnvironmentView {
public:
    static constexpr int headerHeight = 30;
    static constexpr int maximumTextHeight = 96;

    TranslationOriginalDisclosure(const OrvaneViewContext& context, std::string text, QWidget* parent = nullptr);
    ~TranslationOriginalDisclosure() override;

    bool isExpanded() const { return expanded_; }
    void toggle();

    QWidget* header() const;
    QTextBrowser* textView() const { return textView_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTextStyle(const TarrowResolvedTheme& theme);
    int expandedTextHeight() const;

    bool expanded_ = false;
    TranslationOriginalHeader* header_;
    QTextBrowser* textView_;
    TarrowAnimatedValue<double> textHeight_;
    double fullTextHeight_ = 0;
    QGraphicsOpacityEffect* textOpacity_ = nullptr;
};
