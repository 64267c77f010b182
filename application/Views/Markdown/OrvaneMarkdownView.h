#pragma once

#include "Views/Markdown/MarkdownDocumentBuilder.h"

struct TarrowResolvedTheme;

#include <QTextBrowser>

#include <string_view>

class BrowserOpening;

// Shows a result's Markdown: a frameless text view as tall as its document, so the scroll
// view around it does the scrolling. It loads nothing (an image shows its description), keeps
// no undo history, and lets the text be selected only once the result is finished. A click
// on a link opens http, https and mailto links, and only those, in the person's browser;
// a mail link loses what it would attach. The caret stays at the start of the text, where a
// screen reader begins to read, until the person moves it or selects text.
class OrvaneMarkdownView final : public QTextBrowser {
public:
    explicit OrvaneMarkdownView(BrowserOpening& browser, QWidget* parent = nullptr);

    // Shows `markdown`, laid out in the writing direction of its first letter (a streamed
    // text whose first letter arrives later switches then).
    void showMarkdown(std::string_view markdown);
    // The style's direction is replaced by the text's own.
    void setStyle(const MarkdownDocumentStyle& style);
    // The result text's look: the desktop font at `baseFontSize` in the theme's colours.
    static MarkdownDocumentStyle styleFor(const TarrowResolvedTheme& theme, double baseFontSize);
    const MarkdownDocumentBuilder& builder() const { return builder_; }

    // Room kept free around the text, in the widget's own (not the text's) direction.
    void setTextMargins(const QMargins& margins)
    {
        setViewportMargins(margins);
        updateGeometry();
    }

    // Streaming text cannot be selected; finished text can.
    void setFinished(bool finished);
    bool isFinished() const { return finished_; }
    // While the text streams, the blocks it changes keep their shaped glyphs, so that painting
    // after each piece shapes nothing again: some 30 bytes a character, a MiB for a long answer.
    // A finished text gives them back here, by laying itself out again, and keeps no more.
    void releaseShapedGlyphs();
    static void releaseShapedGlyphsOfEveryView();

    // Whether a click on a link to `url` opens it.
    static bool opensLink(const QUrl& url);
    // Opens `url` when it may be opened, a mailto link without the files it would attach;
    // whether it was handed to the browser.
    bool openLink(const QUrl& url);

    // Whether the text is at least `height` tall (margins included) at any width, told without
    // laying it out: each paragraph outside tables takes at least a line, no lower than half the
    // text's size. False where that does not show it (short text, or text mostly in tables).
    bool surelyAsTallAs(int height) const;
    // Whether the text is at least `height` tall at `width` (margins included), told from its
    // layout where it is laid out no narrower: narrower, a text is no lower.
    bool laidOutAsTallAs(int height, int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    static QUrl withoutAttachments(const QUrl& url);
    // Runs `change` to the document; the caret that the change moves goes back to the start
    // unless the person has placed it.
    template <typename Change>
    void rewrite(Change&& change);

    BrowserOpening& browser_;
    MarkdownDocumentBuilder builder_;
    bool finished_ = false;
    bool holdsShapedGlyphs_ = false;
    bool rewriting_ = false;
    bool caretPlacedByPerson_ = false;
};
