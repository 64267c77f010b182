/*
 * Draws one history entry and reveals its trailing controls on hover, on focus or while the copy
 * menu is open. New inputs pass through render(), which turns the item into a row model and
 * updates the child widgets; the open button paints straight from that model. Hover, focus and
 * menu changes each set their own flag and meet in revealChanged(), which drives the animated
 * values the paint handlers read. Painting and height measuring share one text width and one
 * line-breaking rule, so the reported height fits what is drawn. layOut() places the children
 * whenever the row is resized.
 */
#include "Views/History/OrvaneHistoryRow.h"

#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/TarrowFontSpec.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/ContentDirectionLayout.h"
#include "Views/Components/HistoryCopyControl.h"
#include "Views/Components/OrvaneActionGlyphs.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int leadingPadding = 8;
constexpr int glyphWidth = 22;
constexpr int glyphSpacing = 12;
constexpr int textLeading = leadingPadding + glyphWidth + glyphSpacing; // also where the separator starts
constexpr int verticalPadding = 12;
constexpr int lineSpacing = 4;
constexpr int buttonTrailingPadding = 4;
constexpr int controlSide = 24;
constexpr int controlSpacing = 4;
constexpr int rowTrailingPadding = 8;
// The open button ends before the copy control and the delete button, shown or not.
constexpr int trailingControlsWidth = controlSpacing + controlSide + controlSpacing + controlSide + rowTrailingPadding;
constexpr double rowCornerRadius = 10;
// The delete button's focus outline, rounded as the copy button's beside it.
constexpr double deleteCornerRadius = 9;

TarrowAnimation easeOut(double seconds)
{
    return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, seconds);
}

const TarrowFontSpec& previewFont = OrvanePanelTypography::historyPreview;
const TarrowFontSpec& metadataFont = OrvanePanelTypography::historyMetadata;
const TarrowFontSpec& chevronFont = OrvanePanelTypography::historyChevron;
const TarrowFontSpec& trashFont = OrvanePanelTypography::historyTrash;

// Turns line feeds into the separator at which QTextLayout breaks a line. One character replaces
// one, so lengths and indices stay the same.
QString layoutText(const QString& preview)
{
    QString text = preview;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// The width that the preview lines and the metadata line get in a row of `rowWidth`. The fixed
// parts take 64 for the trailing controls, 42 before the text, 12 before the chevron and 4 after
// it, so a row of 360 leaves 238 less the chevron's side. The chevron is counted even while
// hidden, so revealing it does not rewrap the text. The result is at least 1, since a very narrow
// row would otherwise give a negative width.
int textColumnWidth(int rowWidth)
{
    const int chevron = static_cast<int>(std::ceil(TarrowSymbolImage::glyphSize(chevronFont)));
    return std::max(1, rowWidth - trailingControlsWidth - textLeading - glyphSpacing - chevron - buttonTrailingPadding);
}

// The preview's lines at `width`: at most two, the second elided when more text follows.
struct PreviewLines {
    QStringList lines;
};

// Lays out no more than two lines. The first ends where the layout breaks it; the second is
// everything from there on, flattened to one line and elided. A preview of a, b and c on three
// lines gives "a" and "b c".
PreviewLines previewLines(const QString& preview, int width)
{
    const QFont font = previewFont.font();
    const QString text = layoutText(preview);
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word only when the word does not fit a line by itself, so a long unbroken
    // string still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    PreviewLines result;
    int secondStart = -1;
    for (int index = 0; index < 2; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (index == 0) {
            result.lines << text.mid(line.textStart(), line.textLength()).trimmed();
        } else {
            secondStart = line.textStart();
        }
    }
    layout.endLayout();
    if (secondStart >= 0) {
        // The elider gets the whole remainder, not just the layout's second line: only then can it
        // tell that text is left over and end in an ellipsis.
        QString rest = text.mid(secondStart);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        result.lines << QFontMetrics(font).elidedText(rest.trimmed(), Qt::ElideRight, width);
    }
    // At least one line comes back, so an empty preview still takes a line's height.
    if (result.lines.isEmpty()) {
        result.lines << QString();
    }
    return result;
}

// The advances of the printable ASCII characters in the preview font, measured once (the fonts
// have fixed pixel sizes).
const std::array<double, 128>& asciiAdvances()
{
    static const std::array<double, 128> advances = [] {
        // Indexed by character code. Codes outside 32 to 126 stay 0 and are not looked up:
        // countPreviewLines() leaves its loop before it would read one.
        std::array<double, 128> measured{};
        const QFontMetricsF metrics(previewFont.font());
        for (char16_t character = 32; character < 127; ++character) {
            measured[character] = metrics.horizontalAdvance(QChar(character));
        }
        return measured;
    }();
    return advances;
}

// How many lines previewLines() gives, without laying the text out: a text without line breaks
// takes one line when its whole advance fits (spaces at its end hang past the edge), else two.
// Summing character advances settles texts clearly shorter or longer than the line; one near
// the line's width, or with characters beyond ASCII, is measured as shaped, a growing prefix
// at a time.
int countPreviewLines(const QString& preview, int width)
{
    if (preview.contains(QLatin1Char('\n'))) {
        return static_cast<int>(previewLines(preview, width).lines.size());
    }
    QStringView text(preview);
    // A text of nothing but spaces ends up empty here, sums to 0 and takes one line.
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    const auto& advances = asciiAdvances();
    double sum = 0;
    bool ascii = true;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 32 || code >= 127) {
            ascii = false;
            break;
        }
        sum += advances[code];
        // The margin of a tenth either way absorbs kerning and the like, which a plain sum misses.
        // At a width of 200, a sum above 220 means two lines, one below 180 means one line, and
        // anything between is measured further down. Testing inside the loop settles a long text
        // without reading the rest of it.
        if (sum > width * 1.1) {
            return 2;
        }
    }
    if (ascii && sum < width * 0.9) {
        return 1;
    }
    static const QFontMetricsF metrics(previewFont.font());
    // The prefix grows 48, 192, 768 and so on, so measuring stops at the first one that overflows
    // the line. The loop ends at the latest when the prefix reaches the end and the whole text is
    // measured.
    for (qsizetype prefix = 48;; prefix *= 4) {
        if (prefix >= text.size()) {
            return metrics.horizontalAdvance(text.toString()) <= width ? 1 : 2;
        }
        // Takes in the other half of a surrogate pair, as half a pair has no proper width. The
        // check above ensures that one more unit exists.
        if (text.at(prefix - 1).isHighSurrogate()) {
            ++prefix;
        }
        if (metrics.horizontalAdvance(text.left(prefix).toString()) > width) {
            return 2;
        }
    }
}

// Rounded up to whole pixels. heightFor() and the open button's painting both stack lines by this
// value, so they agree.
int previewLineHeight()
{
    static const int height = static_cast<int>(std::ceil(QFontMetricsF(previewFont.font()).lineSpacing()));
    return height;
}
int metadataLineHeight()
{
    static const int height = static_cast<int>(std::ceil(QFontMetricsF(metadataFont.font()).lineSpacing()));
    return height;
}

} // namespace

// The row's main button: paints the preview column and the chevron, and the accent ring while
// it has keyboard focus. Its glyphs are a child that lets the pointer through.
class OrvaneHistoryRow::OpenButton final : public TarrowEnvironmentButton {
public:
    // Runs while the row is still being constructed, so it may read only members declared before
    // open_, such as context_.
    explicit OpenButton(OrvaneHistoryRow& row) : TarrowEnvironmentButton(&row), row_(row)
    {
        easeInteraction(row.context_.frameClock, easeOut(0.18));
        // Its label says what the glyphs and the text show.
        setHidesAccessibleChildren(true);
    }

protected:
    // Paints from the row's model, and takes the text width from the row rather than from the
    // button, so the lines break where heightFor() counted them.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarrowResolvedTheme theme = row_.environment().theme;
        if (const double press = pressAmount(); press > 0) {
            // A full press shrinks the drawing to 0.995 about its centre: 300 wide becomes 298.5.
            // The focus outline shrinks with the text, but this transform does not reach the
            // glyphs, which are a child widget.
            const double scale = 1 - 0.005 * press;
            painter.translate(width() / 2.0, height() / 2.0);
            painter.scale(scale, scale);
            painter.translate(-width() / 2.0, -height() / 2.0);
        }
        const int columnWidth = textColumnWidth(row_.width());
        const QString& preview = row_.rowModel_.preview;
        const ContentDirectionLayout direction(row_.rowModel_.previewDirection);
        const PreviewLines lines = previewLines(preview, columnWidth);
        const int lineHeight = previewLineHeight();
        const int textHeight = static_cast<int>(lines.lines.size()) * lineHeight + lineSpacing + metadataLineHeight();
        // Equals verticalPadding when the row has the height heightFor() asks for. With preview
        // lines of 18 and a metadata line of 15, two lines make 36 + 4 + 15 = 55, the row is 80
        // and the button 79, so y is (79 - 55) / 2 = 12.
        int y = (height() - textHeight) / 2;

        painter.setFont(previewFont.font());
        painter.setPen(theme.primaryLabel);
        painter.setLayoutDirection(direction.layoutDirection());
        for (const QString& line : lines.lines) {
            const QRect box(textLeading, y, columnWidth, lineHeight);
            painter.drawText(box, Qt::AlignVCenter | direction.alignment(), line);
            y += lineHeight;
        }
        // Back to the widget's own direction before the metadata line, whose AlignLeading resolves
        // against it.
        painter.setLayoutDirection(layoutDirection());
        y += lineSpacing;
        const QFont metadata = metadataFont.font();
        painter.setFont(metadata);
        painter.setPen(theme.tertiaryLabel);
        const QRect metadataBox(textLeading, y, columnWidth, metadataLineHeight());
        painter.drawText(metadataBox, Qt::AlignVCenter | Qt::AlignLeading,
                         QFontMetrics(metadata).elidedText(row_.rowModel_.metadataLine, Qt::ElideRight, columnWidth));

        // Faded through the colour's opacity. At 0 nothing is drawn, though the chevron's place
        // stays reserved.
        if (const double shown = row_.chevron_.presentedValue(); shown > 0) {
            const double side = TarrowSymbolImage::glyphSize(chevronFont);
            const QPointF centre(textLeading + columnWidth + glyphSpacing + side / 2, height() / 2.0);
            TarrowSymbolImage::paint(painter, "chevron.right", centre, chevronFont,
                                     withOpacity(theme.quaternaryLabel, shown));
        }
        paintFocusOutline(painter,
                          tarrowRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), rowCornerRadius), 1.5);
    }

private:
    OrvaneHistoryRow& row_;
};

// The trailing delete button: the bin symbol, warning-coloured and a little smaller while
// pressed, outlined in the accent while it has keyboard focus; invisible and letting clicks
// through while the row is not revealed.
class OrvaneHistoryRow::DeleteButton final : public TarrowEnvironmentButton {
public:
    explicit DeleteButton(OrvaneHistoryRow& row) : TarrowEnvironmentButton(&row), row_(row)
    {
        easeInteraction(row.context_.frameClock, easeOut(0.1));
        setFixedSize(controlSide, controlSide);
        setToolTip(QStringLiteral("Delete"));
        setAccessibleName(QStringLiteral("Delete history item"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // While this is 0 nothing is drawn, not even the focus outline. Focus entering the row
        // sets it to 1 without easing, through revealChanged().
        const double shown = row_.deleteShown_.presentedValue();
        if (shown <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(shown);
        const double press = pressAmount();
        const QColor color = mixedColor(row_.environment().theme.secondaryLabel,
                                        OrvaneSystemColors::warning().resolved(row_.environment().colorScheme), press);
        const QPointF centre(width() / 2.0, height() / 2.0);
        // Shrinks to 0.9 about the centre at a full press, so 24 becomes 21.6; the outline is
        // drawn under the same transform.
        const double scale = 1 - 0.1 * press;
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        paintFocusOutline(
            painter, tarrowRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), deleteCornerRadius), 1.5);
        TarrowSymbolImage::paint(painter, "trash", centre, trashFont, color);
    }

private:
    OrvaneHistoryRow& row_;
};

// Members initialise in the order the class declares them, and that order matters: the buttons
// read context_, and the glyphs take open_ as their parent. The animated values start at 0, the
// hidden state; the closing revealChanged() gives the copy control and the delete button the
// matching state.
OrvaneHistoryRow::OrvaneHistoryRow(const OrvaneViewContext& context, Inputs inputs, std::function<void()> onOpen,
                                   std::function<void()> onDelete, QWidget* parent)
    : TarrowEnvironmentView(parent), context_(context), inputs_(std::move(inputs)), open_(new OpenButton(*this)),
      glyphs_(new OrvaneActionGlyphs({}, open_)), copyControl_(new HistoryCopyControl(context, {}, false, this)),
      delete_(new DeleteButton(*this)), hoverFill_(context.frameClock, 0), chevron_(context.frameClock, 0),
      deleteShown_(context.frameClock, 0)
{
    OrvaneSymbolPaths::registerAll();
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    glyphs_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each value repaints only the widget that draws it, so a fading chevron does not ask for a
    // repaint of the whole row.
    hoverFill_.setOnChange([this](const double&) { update(); });
    chevron_.setOnChange([this](const double&) { open_->update(); });
    deleteShown_.setOnChange([this](const double&) { delete_->update(); });
    QObject::connect(open_, &QAbstractButton::clicked, this, [callback = std::move(onOpen)] { callback(); });
    QObject::connect(delete_, &QAbstractButton::clicked, this, [this, callback = std::move(onDelete)] {
        // Mouse events already pass through a hidden button; this also drops a click that arrives
        // another way, such as from a call to click().
        if (isRevealed()) {
            callback();
        }
    });
    // The pointer leaves the row as the copy menu opens over it: the row stays revealed until the
    // menu closes.
    copyControl_->setMenuOpenHandler([this](bool open) {
        if (open != copyMenuOpen_) {
            copyMenuOpen_ = open;
            revealChanged(easeOut(0.18), easeOut(0.1));
        }
    });
    // The signal covers the whole application, so only a crossing of the row's edge counts. Focus
    // moving from the open button to the delete button leaves focusInside_ true and changes
    // nothing. A null `now`, as when the application loses focus, counts as outside.
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inside = now != nullptr && isAncestorOf(now);
        if (inside != focusInside_) {
            focusInside_ = inside;
            revealChanged(std::nullopt, std::nullopt);
        }
    });
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) { update(); });
    render();
    revealChanged(std::nullopt, std::nullopt);
}

OrvaneHistoryRow::~OrvaneHistoryRow()
{
    // Focus leaves the children as they go; the row no longer listens by then.
    QObject::disconnect(focusWatch_);
}

QAbstractButton* OrvaneHistoryRow::openButton() const
{
    return open_;
}
QAbstractButton* OrvaneHistoryRow::deleteButton() const
{
    return delete_;
}

void OrvaneHistoryRow::setInputs(Inputs inputs)
{
    inputs_ = std::move(inputs);
    render();
}

// Rebuilds the model from inputs_ and passes its parts on. The reveal flags are left alone, so a
// hovered row stays revealed through an update.
void OrvaneHistoryRow::render()
{
    const OrvaneHistoryRowModel model = OrvaneHistoryRowModel::make(inputs_.item);
    // Compared before rowModel_ is overwritten. Only the preview can change the height, as the
    // metadata line is elided to one line.
    const bool heightMayChange = model.preview != rowModel_.preview;
    rowModel_ = model;
    glyphs_->setActions(inputs_.visibleActions);
    copyControl_->setOutputs(inputs_.item.outputs());
    open_->setAccessibleName(rowModel_.accessibilityLabel);
    if (heightMayChange) {
        updateGeometry();
    }
    // The open button keeps no copy of the model, so it has to be told to paint again.
    open_->update();
}

void OrvaneHistoryRow::setHovered(bool hovered)
{
    if (hovered != hovered_) {
        hovered_ = hovered;
        hoverFill_.set(hovered ? 1 : 0, easeOut(0.18));
        revealChanged(easeOut(0.18), easeOut(0.1));
    }
}

bool OrvaneHistoryRow::isRevealed() const
{
    return OrvaneHistoryRowModel::isRevealed(hovered_, focusInside_, copyMenuOpen_);
}

// Brings the trailing controls in line with isRevealed(), and must run after each change of
// hovered_, focusInside_ or copyMenuOpen_. Mouse transparency flips at once while the fades still
// run, so a delete button that is fading out no longer takes clicks. An empty animation puts the
// value in place without easing.
void OrvaneHistoryRow::revealChanged(std::optional<TarrowAnimation> rowAnimation,
                                     std::optional<TarrowAnimation> deleteAnimation)
{
    const bool revealed = isRevealed();
    copyControl_->setShownWithoutFocus(revealed);
    delete_->setAttribute(Qt::WA_TransparentForMouseEvents, !revealed);
    chevron_.set(revealed ? 1 : 0, rowAnimation);
    deleteShown_.set(revealed ? 1 : 0, deleteAnimation);
}

int OrvaneHistoryRow::previewLineCount() const
{
    return static_cast<int>(previewLines(rowModel_.preview, textColumnWidth(width())).lines.size());
}

// Static, so the list can size rows it has not built. The last 1 is the separator. With preview
// lines of 18 and a metadata line of 15, one line gives 12 + 18 + 4 + 15 + 12 + 1 = 62 and two
// give 80. `preview` must be the same bounded text the row shows, or the two heights can differ.
int OrvaneHistoryRow::heightFor(const QString& preview, int width)
{
    const int lines = countPreviewLines(preview, textColumnWidth(width));
    return verticalPadding + lines * previewLineHeight() + lineSpacing + metadataLineHeight() + verticalPadding + 1;
}

QSize OrvaneHistoryRow::sizeHint() const
{
    // A row that has not been laid out yet may be far too narrow; 320 keeps its height from being
    // worked out for a sliver of text.
    const int width = std::max(this->width(), 320);
    return {width, heightFor(rowModel_.preview, width)};
}

// The bottom pixel belongs to the separator, so the children share height() - 1. At a width of 360
// the delete button starts at 328, the copy control at 300, and the open button ends at 296, which
// is the width less trailingControlsWidth. The two sums must stay equal, as textColumnWidth()
// relies on that constant.
void OrvaneHistoryRow::layOut()
{
    const int lineHeight = height() - 1;
    const int deleteX = width() - rowTrailingPadding - controlSide;
    const int copyX = deleteX - controlSpacing - controlSide;
    const int top = (lineHeight - controlSide) / 2;
    open_->setGeometry(0, 0, std::max(0, copyX - controlSpacing), lineHeight);
    // Relative to the open button, whose origin is also the row's.
    glyphs_->move(leadingPadding, (lineHeight - glyphs_->height()) / 2);
    // The copy control may ask for less than its slot: it is then centred in the 24 by 24 square,
    // and it does not grow past it.
    const QSize copySize = copyControl_->sizeHint().boundedTo(QSize(controlSide, controlSide));
    copyControl_->setGeometry(copyX + (controlSide - copySize.width()) / 2, top + (controlSide - copySize.height()) / 2,
                              copySize.width(), copySize.height());
    delete_->move(deleteX, top);
}

void OrvaneHistoryRow::resizeEvent(QResizeEvent*)
{
    layOut();
}

void OrvaneHistoryRow::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void OrvaneHistoryRow::leaveEvent(QEvent*)
{
    setHovered(false);
}

void OrvaneHistoryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarrowResolvedTheme theme = environment().theme;
    if (const double fill = hoverFill_.presentedValue(); fill > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.subtleFill, fill));
        painter.drawPath(tarrowRoundedRect(QRectF(0, 0, width(), height() - 1), rowCornerRadius));
    }
    painter.setOpacity(0.45);
    // Starts level with the text at 42 and runs to the right edge; a row narrower than that gets a
    // width of 0, not a negative one.
    painter.fillRect(QRectF(textLeading, height() - 1, std::max(0, width() - textLeading), 1), theme.subtleStroke);
}
