#include "Views/Markdown/OrvaneMarkdownView.h"

#include "Ports/BrowserOpening.h"
#include "TarrowKit/App/TarrowFontSpec.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "Views/Components/ContentDirectionLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QFontInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// What a screen reader gets of the result text: a read-only text of many lines, named by the
// accessible name its view gives (Qt's own makes a text browser a nameless label, which screen
// readers read by its name alone once it has one), with the caret and the selection of a
// finished text.
class MarkdownViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MarkdownViewAccessible(OrvaneMarkdownView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = (view()->textInteractionFlags() & Qt::TextSelectableByKeyboard) != 0;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? plainText() : QAccessibleWidget::text(kind);
    }

    // The document's characters one for one, paragraph and frame marks read as line breaks.
    QString text(int startOffset, int endOffset) const override
    {
        return plainText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(plainText().size()); }

    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override { setSelection(0, position, position); }

    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        const QTextCursor cursor = view()->textCursor();
        const bool exists = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = exists ? cursor.selectionStart() : 0;
        *endOffset = exists ? cursor.selectionEnd() : 0;
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override
    {
        QTextCursor cursor = view()->textCursor();
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        const int last = characterCount();
        QTextCursor cursor(view()->document());
        cursor.setPosition(std::clamp(startOffset, 0, last));
        cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        const QRect caret = view()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        const int width = QFontMetrics(cursor.charFormat().font()).horizontalAdvance(character);
        return {view()->viewport()->mapToGlobal(caret.topLeft()), QSize(std::max(1, width), caret.height())};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return view()->cursorForPosition(view()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    OrvaneMarkdownView* view() const { return static_cast<OrvaneMarkdownView*>(widget()); }
    QString plainText() const { return view()->document()->toPlainText(); }
};

QAccessibleInterface* makeMarkdownViewInterface(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<OrvaneMarkdownView*>(object)) {
        return new MarkdownViewAccessible(view);
    }
    return nullptr;
}

} // namespace

OrvaneMarkdownView::OrvaneMarkdownView(BrowserOpening& browser, QWidget* parent)
    : QTextBrowser(parent), browser_(browser), builder_(*document())
{
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(makeMarkdownViewInterface);
        return true;
    }();
    (void)accessibleFactoryInstalled;
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setUndoRedoEnabled(false);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    document()->setDocumentMargin(0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFinished(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
    // Outside a rewrite of the document only the person (keys, pointer or a screen reader's
    // request) moves the caret.
    const auto caretMoved = [this] {
        if (!rewriting_) {
            caretPlacedByPerson_ = true;
        }
    };
    connect(this, &QTextEdit::cursorPositionChanged, this, caretMoved);
    connect(this, &QTextEdit::selectionChanged, this, caretMoved);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
    // A block's layout drops its shaped glyphs once laid out, and every paint would shape the
    // visible lines again (a streamed text is painted after every update): while the text
    // streams, changed blocks keep theirs. Emitted before the layout of the change.
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (finished_) {
            return;
        }
        holdsShapedGlyphs_ = true;
        const QTextBlock last = document()->findBlock(from + added);
        for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
            block.layout()->setCacheEnabled(true);
            if (block == last) {
                break;
            }
        }
    });
}

template <typename Change>
void OrvaneMarkdownView::rewrite(Change&& change)
{
    rewriting_ = true;
    change();
    // Text inserted at the caret moves it along, and a streamed text grows at its end.
    const QTextCursor caret = textCursor();
    if (!caretPlacedByPerson_ && (caret.position() != 0 || caret.hasSelection())) {
        setTextCursor(QTextCursor(document()));
    }
    rewriting_ = false;
}

void OrvaneMarkdownView::showMarkdown(std::string_view markdown)
{
    if (finished_ && markdown != builder_.markdown()) {
        caretPlacedByPerson_ = false; // another text
    }
    rewrite([&] {
        MarkdownDocumentStyle style = builder_.style();
        style.direction = ContentDirectionLayout(markdown).direction();
        builder_.setStyle(style);
        builder_.setMarkdown(markdown);
    });
}

void OrvaneMarkdownView::setStyle(const MarkdownDocumentStyle& style)
{
    MarkdownDocumentStyle directed = style;
    directed.direction = builder_.style().direction;
    rewrite([&] { builder_.setStyle(directed); });
    // List bullets and numbers are drawn in the palette's text colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, style.foreground);
    setPalette(palette);
}

MarkdownDocumentStyle OrvaneMarkdownView::styleFor(const TarrowResolvedTheme& theme, double baseFontSize)
{
    MarkdownDocumentStyle style;
    style.font = TarrowFontSpec{.pixelSize = baseFontSize, .weight = QFont::Normal}.font();
    style.foreground = theme.primaryLabel;
    style.secondaryForeground = theme.secondaryLabel;
    style.codeBackground = theme.subtleFill;
    style.linkForeground = theme.accent;
    return style;
}

void OrvaneMarkdownView::setFinished(bool finished)
{
    if (!finished && finished_) {
        caretPlacedByPerson_ = false; // a new text streams
    }
    if (finished && !finished_) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            block.layout()->setCacheEnabled(false);
        }
    }
    finished_ = finished;
    rewrite([&] { builder_.setTextComplete(finished); });
    setTextInteractionFlags(finished ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                           | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                                     : Qt::LinksAccessibleByMouse);
}

void OrvaneMarkdownView::releaseShapedGlyphs()
{
    if (!finished_ || !holdsShapedGlyphs_) {
        return;
    }
    holdsShapedGlyphs_ = false;
    // A layout gives up what it keeps only when it is laid out again; with its cache off since
    // the text finished, each block keeps nothing past that layout.
    document()->markContentsDirty(0, document()->characterCount());
}

void OrvaneMarkdownView::releaseShapedGlyphsOfEveryView()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = dynamic_cast<OrvaneMarkdownView*>(widget)) {
            view->releaseShapedGlyphs();
        }
    }
}

bool OrvaneMarkdownView::opensLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

bool OrvaneMarkdownView::openLink(const QUrl& url)
{
    if (!opensLink(url)) {
        return false;
    }
    return browser_.open(withoutAttachments(url).toEncoded().toStdString());
}

QUrl OrvaneMarkdownView::withoutAttachments(const QUrl& url)
{
    if (url.scheme().compare("mailto", Qt::CaseInsensitive) != 0 || !url.hasQuery()) {
        return url;
    }
    // A mail program attaches the files a link names: an answer may suggest a mail, never its
    // attachments. The other fields stay as written.
    QStringList kept;
    for (const QString& field : url.query(QUrl::FullyEncoded).split('&')) {
        const QString name = QUrl::fromPercentEncoding(field.section('=', 0, 0).toUtf8()).trimmed().toLower();
        if (name != "attach" && name != "attachment") {
            kept.push_back(field);
        }
    }
    QUrl cleaned = url;
    if (kept.isEmpty()) {
        cleaned.setQuery(QString());
    } else {
        cleaned.setQuery(kept.join('&'), QUrl::StrictMode);
    }
    return cleaned;
}

int OrvaneMarkdownView::heightForWidth(int width) const
{
    const QMargins margins = viewportMargins();
    const int textWidth = std::max(1, width - margins.left() - margins.right());
    QTextDocument* document = this->document();
    if (document->textWidth() != textWidth) {
        document->setTextWidth(textWidth);
    }
    return static_cast<int>(std::ceil(document->size().height())) + margins.top() + margins.bottom();
}

QSize OrvaneMarkdownView::sizeHint() const
{
    const int width = std::max(1, this->width());
    return {width, heightForWidth(width)};
}

bool OrvaneMarkdownView::surelyAsTallAs(int height) const
{
    const QFont& font = builder_.style().font;
    const double lowestLine = (font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()) / 2.0;
    double total = viewportMargins().top() + viewportMargins().bottom();
    for (auto item = document()->rootFrame()->begin(); !item.atEnd() && total < height; ++item) {
        const QTextBlock block = item.currentBlock();
        // Tables and other frames may put their text side by side: they count for nothing.
        if (!block.isValid() || !block.isVisible() || block.length() <= 1) {
            continue;
        }
        const QTextBlockFormat format = block.blockFormat();
        total += format.lineHeightType() == QTextBlockFormat::FixedHeight ? format.lineHeight() : lowestLine;
    }
    return total >= height;
}

bool OrvaneMarkdownView::laidOutAsTallAs(int height, int width) const
{
    const QMargins margins = viewportMargins();
    const qreal laidOutWidth = document()->textWidth();
    if (laidOutWidth <= 0 || width - margins.left() - margins.right() > laidOutWidth) {
        return false;
    }
    return std::ceil(document()->size().height()) + margins.top() + margins.bottom() >= height;
}

QSize OrvaneMarkdownView::minimumSizeHint() const
{
    return {0, 0};
}

QVariant OrvaneMarkdownView::loadResource(int, const QUrl&)
{
    return {};
}

void OrvaneMarkdownView::wheelEvent(QWheelEvent* event)
{
    // The view is as tall as its text: the scroll view around it scrolls.
    event->ignore();
}
