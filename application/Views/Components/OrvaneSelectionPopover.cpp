/*
 * Builds the searchable list shown in the pop-up and turns typing, keys and the mouse into a pick
 * or a dismissal. model_ holds the query, the selection and the highlight; the list view and its
 * rows are a picture of it. Typed text goes through queryEdited() into the model, then refresh()
 * rebuilds the rows and the height. Keys are taken from the search field, which keeps the focus,
 * and go to the model first. The result leaves through onSelect_ or onDismiss_, and closing is
 * left to the owner.
 */
#include "Views/Components/OrvaneSelectionPopover.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int listInset = 8; // the list's padding at the left and right
constexpr int searchFieldHeight = 36;
constexpr int searchPadding = 10;

// The secondary, tertiary and divider colours are this one at lower opacity, so they follow a
// light or dark palette by themselves.
QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}
QColor secondary(const QPalette& palette)
{
    return withOpacity(primary(palette), 0.5);
}
QColor tertiary(const QPalette& palette)
{
    return withOpacity(primary(palette), 0.26);
}
QColor divider(const QPalette& palette)
{
    return withOpacity(primary(palette), 0.12);
}
QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QFont bodyFont()
{
    return OrvanePanelTypography::pickerBody.font();
}
QFont captionFont()
{
    return OrvanePanelTypography::pickerSectionTitle.font();
}
QFont headlineFont()
{
    return OrvanePanelTypography::pickerHeadline.font();
}
QFont subheadlineFont()
{
    return OrvanePanelTypography::pickerDetail.font();
}

// The rounded field behind the search row.
class SearchBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(tarrowRoundedRect(QRectF(rect()), 8), OrvaneSystemColors::controlFill().resolved(palette()));
    }
};

// A one-pixel rule across the popover.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), divider(palette()));
    }
};

} // namespace

// One line of the list: the padding at either end, a section's header, the divider between
// sections, or an item. Heights match the popover model's height formula.
class OrvaneSelectionPopover::Rows final : public QAbstractListModel {
public:
    // item is set for rows of kind item and empty for the others, which rowOf(), the mouse
    // handlers and the delegate rely on. The tint is filled in for headers alone.
    struct Row {
        enum class Kind { padding, header, divider, item } kind = Kind::padding;
        std::string title;
        TarrowSchemeColor tint;
        std::optional<OrvaneSelectionItem<std::string>> item;

        // The sum over all rows has to equal Model::listHeight(), which refresh() gives the body
        // as its height. A mismatch would leave a blank strip or make a short list scroll.
        int height() const
        {
            switch (kind) {
            case Kind::padding: return Model::verticalPadding;
            case Kind::header: return Model::headerHeight;
            case Kind::divider: return Model::dividerHeight;
            case Kind::item: return Model::rowHeight;
            }
            return 0;
        }
    };

    using QAbstractListModel::QAbstractListModel;

    // A titled section with two items followed by an untitled one with a single item gives seven
    // rows: padding, header, item, item, divider, item, padding. The model reset clears the view's
    // selection and current row, so the highlight must be mirrored again afterwards.
    void show(const std::vector<Section>& sections)
    {
        beginResetModel();
        rows_.clear();
        // A default Row is padding; one goes at each end.
        rows_.push_back(Row{});
        for (std::size_t index = 0; index < sections.size(); ++index) {
            const auto& section = sections[index];
            if (index > 0) {
                rows_.push_back(Row{.kind = Row::Kind::divider});
            }
            if (section.title) {
                rows_.push_back(Row{.kind = Row::Kind::header, .title = *section.title, .tint = section.tint});
            }
            for (const auto& item : section.items) {
                rows_.push_back(Row{.kind = Row::Kind::item, .title = item.title, .item = item});
            }
        }
        rows_.push_back(Row{});
        endResetModel();
    }

    // A bad index throws from at() and does not read past the end; a negative one becomes a huge
    // number in the cast and throws too.
    const Row& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

    // Returns the position among all rows, with padding, headers and dividers counted, so the
    // first item of a titled list is row 2. A value that the search has filtered out gives -1.
    int rowOf(const std::string& value) const
    {
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            if (rows_[index].item && rows_[index].item->value == value) {
                return static_cast<int>(index);
            }
        }
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list has no children, so a valid parent must report zero rows.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const Row& shown = row(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return QString::fromStdString(shown.title);
        case Qt::SizeHintRole: return QSize(OrvaneSelectionPopover::popoverWidth, shown.height());
        default: return {};
        }
    }

    // Without flags, padding, headers and dividers cannot be selected in the view.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid() || row(index.row()).kind != Row::Kind::item) {
            return Qt::NoItemFlags;
        }
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    std::vector<Row> rows_;
};

// Paints the rows as the popover model sees them: the fill of a selected or highlighted row,
// the icon, the title on one line, the check mark; headers with their tinted dot.
class OrvaneSelectionPopover::RowDelegate final : public QStyledItemDelegate {
public:
    // The reference stays valid because the delegate belongs to the list, which is itself a child
    // of the popover.
    RowDelegate(const OrvaneSelectionPopover& popover, QObject* parent) : QStyledItemDelegate(parent), popover_(popover)
    {
    }

    // Heights come from the row and not from the style, so the view lays out exactly what the
    // height formula counts.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return QSize(OrvaneSelectionPopover::popoverWidth, popover_.rows_->row(index.row()).height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Rows::Row& row = popover_.rows_->row(index.row());
        const QPalette& palette = option.palette;
        // The side inset is applied in painting; the view's row still spans the full width, so the
        // mouse also hits an item in the margin.
        const QRectF bounds = QRectF(option.rect).adjusted(listInset, 0, -listInset, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (row.kind) {
        case Rows::Row::Kind::padding: break;
        case Rows::Row::Kind::divider:
            painter->fillRect(QRectF(bounds.left(), bounds.top() + 6, bounds.width(), 1), divider(palette));
            break;
        case Rows::Row::Kind::header: paintHeader(*painter, row, bounds, palette); break;
        // Rows of this kind carry an item, so the dereference holds.
        case Rows::Row::Kind::item: paintItem(*painter, *row.item, bounds, palette); break;
        }
        painter->restore();
    }

private:
    static void paintHeader(QPainter& painter, const Rows::Row& row, const QRectF& bounds, const QPalette& palette)
    {
        const QColor tint = row.tint.resolved(palette);
        // Two pixels more below than above lift the header's text by one pixel.
        const QRectF content = bounds.adjusted(8, 3, -8, -5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF(content.left(), content.center().y() - 3, 6, 6));
        painter.setFont(captionFont());
        painter.setPen(tint);
        // The dot is 6 wide and the text starts 12 from its left edge, which leaves a gap of 6.
        const QRectF text = content.adjusted(12, 0, 0, 0);
        painter.drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(painter.font())
                .elidedText(QString::fromStdString(row.title), Qt::ElideRight, static_cast<int>(text.width())));
    }

    void paintItem(QPainter& painter, const OrvaneSelectionItem<std::string>& item, const QRectF& bounds,
                   const QPalette& palette) const
    {
        // Selection and highlight are read from the model and not from the option's state, so the
        // view's own hover and selection styles play no part.
        const bool selected = popover_.model_.isSelected(item.value);
        const bool highlighted = popover_.model_.isHighlighted(item.value);
        QColor fill = Qt::transparent;
        if (selected) {
            // Four cases: selected and highlighted gets the accent at 0.2, selected alone at 0.14,
            // highlighted alone a faint label colour, and a plain row no fill.
            fill = withOpacity(accent(palette), highlighted ? 0.2 : 0.14);
        } else if (highlighted) {
            fill = withOpacity(primary(palette), 0.07);
        }
        if (fill.alpha() > 0) {
            painter.fillPath(tarrowRoundedRect(bounds, 7), fill);
        }
        QRectF content = bounds.adjusted(9, 0, -9, 0);
        if (item.icon) {
            const QRectF square(content.left(), content.center().y() - 8, 16, 16);
            OrvaneSelectionIconView::paint(painter, *item.icon, square,
                                           selected ? accent(palette) : secondary(palette));
            // The icon and its gap take 25; without an icon the title starts at the inset.
            content.setLeft(content.left() + 16 + 9);
        }
        double trailing = 12; // the spacer's least length
        if (selected) {
            const QRectF mark(content.right() - 12, content.center().y() - 6, 12, 12);
            TarrowSymbolImage::paint(painter, "checkmark", mark, accent(palette),
                                     TarrowSymbolImage::weightFor(QFont::DemiBold));
            // The check mark and its gap raise the space kept at the end from 12 to 33. In a fill
            // 300 wide, the title of a selected item with an icon gets 300 - 18 - 25 - 33 = 224.
            trailing += 12 + 9;
        }
        painter.setFont(bodyFont());
        painter.setPen(primary(palette));
        const QRectF text = content.adjusted(0, 0, -trailing, 0);
        painter.drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(painter.font())
                .elidedText(QString::fromStdString(item.title), Qt::ElideRight, static_cast<int>(text.width())));
    }

    const OrvaneSelectionPopover& popover_;
};

// What shows in place of the list when nothing matches.
class OrvaneSelectionPopover::NoResultsView final : public QWidget {
public:
    explicit NoResultsView(QWidget* parent) : QWidget(parent)
    {
        // The same constant sets the body's height in refresh(), so the view fills the body
        // exactly.
        setFixedHeight(OrvaneSelectionPopover::noResultsHeight);
    }

    // The texts are painted and not held in labels, so screen readers get them through the
    // accessible name and description.
    void setQuery(const QString& query)
    {
        query_ = query;
        setAccessibleName(noResultsTitle(query_));
        setAccessibleDescription(noResultsMessage());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);
        const QFontMetricsF headline(headlineFont());
        const QFontMetricsF subheadline(subheadlineFont());
        constexpr double symbolSize = 26;
        // The height of symbol, headline and message with their gaps, used to centre the block.
        // The steps of y below repeat these gaps, so change both together.
        const double total = symbolSize + 10 + headline.height() + 4 + subheadline.height();
        double y = area.center().y() - total / 2;
        TarrowSymbolImage::paint(painter, "magnifyingglass",
                                 QRectF(area.center().x() - symbolSize / 2, y, symbolSize, symbolSize),
                                 secondary(palette()));
        y += symbolSize + 10;
        painter.setFont(headlineFont());
        painter.setPen(primary(palette()));
        // Eliding in the middle cuts a long query but keeps both quotation marks in view.
        painter.drawText(QRectF(area.left(), y, area.width(), headline.height()), Qt::AlignCenter,
                         headline.elidedText(noResultsTitle(query_), Qt::ElideMiddle, area.width()));
        y += headline.height() + 4;
        painter.setFont(subheadlineFont());
        painter.setPen(secondary(palette()));
        painter.drawText(QRectF(area.left(), y, area.width(), subheadline.height()), Qt::AlignCenter,
                         subheadline.elidedText(noResultsMessage(), Qt::ElideRight, area.width()));
    }

private:
    QString query_;
};

// Both callbacks have to be set, as they are called without a check. Children are created before
// applyColors() and refresh(), which use the magnifier, the field, the clear button, the list and
// the body.
OrvaneSelectionPopover::OrvaneSelectionPopover(std::vector<Section> sections, std::string selectedValue,
                                               std::string searchPrompt,
                                               std::function<void(const std::string&)> onSelect,
                                               std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), model_(std::move(sections), std::move(selectedValue)), onSelect_(std::move(onSelect)),
      onDismiss_(std::move(onDismiss))
{
    OrvaneSymbolPaths::registerAll();
    setFixedWidth(popoverWidth);
    setFont(bodyFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* searchBox = new SearchBox(this);
    searchBox->setFixedHeight(searchFieldHeight);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(searchPadding, 0, searchPadding, 0);
    searchRow->setSpacing(8);
    magnifier_ = new OrvaneSelectionIconView(OrvaneSelectionIcon::system("magnifyingglass"), 14, searchBox);
    searchRow->addWidget(magnifier_);
    searchField_ = new QLineEdit(searchBox);
    searchField_->setFrame(false);
    searchField_->setPlaceholderText(QString::fromStdString(searchPrompt));
    searchField_->setAccessibleName(QString::fromStdString(searchPrompt));
    searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Lets eventFilter() see the arrows, Return and Escape before the line edit does.
    searchField_->installEventFilter(this);
    searchRow->addWidget(searchField_, 1);
    clearButton_ = new QToolButton(searchBox);
    clearButton_->setAutoRaise(true);
    // Clicking the button leaves the focus in the field, so typing can go on at once.
    clearButton_->setFocusPolicy(Qt::NoFocus);
    clearButton_->setCursor(Qt::ArrowCursor);
    clearButton_->setAccessibleName(QStringLiteral("Clear search"));
    clearButton_->setIconSize(QSize(14, 14));
    clearButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    clearButton_->hide();
    // Emptying the field emits textChanged, so queryEdited() restores the full list and refresh()
    // hides this button.
    connect(clearButton_, &QToolButton::clicked, this, [this] { searchField_->setText(QString()); });
    searchRow->addWidget(clearButton_);
    auto* searchArea = new QVBoxLayout;
    searchArea->setContentsMargins(searchPadding, searchPadding, searchPadding, searchPadding);
    searchArea->addWidget(searchBox);
    layout->addLayout(searchArea);
    layout->addWidget(new Divider(this));

    body_ = new QStackedWidget(this);
    rows_ = new Rows(this);
    list_ = new QListView(body_);
    list_->setModel(rows_);
    list_->setItemDelegate(new RowDelegate(*this, list_));
    // The list never takes the keyboard from the search field; the arrows move the highlight
    // through the model instead.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    // The view emits entered for a mouse moving without a pressed button only when tracking is on.
    list_->setMouseTracking(true);
    // Headers, dividers and items may differ in height, so the view must ask for each one.
    list_->setUniformItemSizes(false);
    // scrollToTarget() computes in pixels, which needs the scroll bar to count pixels and not
    // rows.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAccessibleName(QStringLiteral("Results"));
    connect(list_, &QListView::entered, this, [this](const QModelIndex& index) {
        const auto& row = rows_->row(index.row());
        // Moving over a header, a divider or padding keeps the last highlight, and staying on the
        // same item causes no repaint.
        if (row.item && !model_.isHighlighted(row.item->value)) {
            model_.hover(row.item->value);
            mirrorHighlight();
        }
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto& row = rows_->row(index.row());
        if (row.item) {
            // row refers into rows_, which the owner's callback may cause to be rebuilt or
            // deleted, so the value is copied first.
            const std::string value = row.item->value;
            onSelect_(value);
        }
    });
    noResults_ = new NoResultsView(body_);
    body_->addWidget(list_);
    body_->addWidget(noResults_);
    layout->addWidget(body_);

    connect(searchField_, &QLineEdit::textChanged, this, &OrvaneSelectionPopover::queryEdited);
    applyColors();
    refresh();
}

OrvaneSelectionPopover::~OrvaneSelectionPopover() = default;

bool OrvaneSelectionPopover::showsNoResults() const
{
    return body_->currentWidget() == noResults_;
}

QString OrvaneSelectionPopover::noResultsTitle(const QString& query)
{
    return QStringLiteral("No Results for \u201c") + query + QStringLiteral("\u201d");
}

QString OrvaneSelectionPopover::noResultsMessage()
{
    return QStringLiteral("Check the spelling or try a new search.");
}

// The order matters: the rows have to be rebuilt for the new query before a scroll target can be
// found among them.
void OrvaneSelectionPopover::queryEdited(const QString& text)
{
    model_.setQuery(text.toStdString());
    refresh();
    scrollToTarget();
}

// Sets the body to its full height each time and then cuts it to the limit, so a list shortened
// earlier grows back when there is room again.
void OrvaneSelectionPopover::refresh()
{
    const auto shown = model_.filteredSections();
    clearButton_->setVisible(!model_.query().empty());
    if (shown.empty()) {
        noResults_->setQuery(QString::fromStdString(model_.query()));
        body_->setCurrentWidget(noResults_);
        body_->setFixedHeight(noResultsHeight);
    } else {
        rows_->show(shown);
        body_->setCurrentWidget(list_);
        body_->setFixedHeight(Model::listHeight(shown));
    }
    // Has to follow rows_->show(), whose reset clears the view's selection.
    mirrorHighlight();
    adjustSize();
    if (height() > heightLimit_ && body_->currentWidget() == list_) {
        constexpr int oneRow = 34;
        // Takes the excess off the body, since the search area above it is fixed at 56 plus a rule
        // of 1. A body of 440 makes 497 in all; with a limit of 400 it becomes 440 - 97 = 343. One
        // row stays visible however small the limit is, and the no-results view is not cut.
        body_->setFixedHeight(std::max(oneRow, body_->height() - (height() - heightLimit_)));
        adjustSize();
    }
}

void OrvaneSelectionPopover::setHeightLimit(int limit)
{
    // The picker sets the limit again whenever the pop-up is resized. Returning early on the same
    // value ends that round trip, as refresh() can itself resize the pop-up.
    if (limit != heightLimit_) {
        heightLimit_ = limit;
        refresh();
    }
}

// Copies the model's highlight into the view's selection, never the other way. With no highlight,
// or one that is not among the rows, the view's selection is cleared.
void OrvaneSelectionPopover::mirrorHighlight()
{
    const auto& highlighted = model_.highlightedValue();
    const int row = highlighted ? rowOf(*highlighted) : -1;
    auto* selection = list_->selectionModel();
    if (row < 0) {
        selection->clear();
    } else {
        const QModelIndex index = rows_->index(row);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    // The delegate paints from the model, so the view cannot tell by itself which rows look
    // different now; the whole viewport is repainted.
    list_->viewport()->update();
}

// Brings the row the model names to the middle of the list, as far as the ends allow. Without a
// target, or with one that is not among the rows, the list stays where it is.
void OrvaneSelectionPopover::scrollToTarget()
{
    const auto& target = model_.keyboardScrollTarget();
    if (!target) {
        return;
    }
    const int row = rowOf(*target);
    if (row < 0) {
        return;
    }
    QScrollBar* scrollBar = list_->verticalScrollBar();
    const QRect shown = list_->visualRect(rows_->index(row));
    // visualRect() is relative to the viewport, so the current offset is added. At offset 100, a
    // row centred at 250 in a viewport 300 high gives 100 + 250 - 150 = 200.
    const int centred = std::clamp(scrollBar->value() + shown.center().y() - list_->viewport()->height() / 2,
                                   scrollBar->minimum(), scrollBar->maximum());
    if (!frameClock_) {
        scrollBar->setValue(centred);
        return;
    }
    // Created on the first animated scroll and kept for the next ones. It is a member, so it is
    // destroyed before the child widgets, and its callback cannot outlive the scroll bar it points
    // to.
    if (!scrollOffset_) {
        scrollOffset_ = std::make_unique<TarrowAnimatedValue<double>>(*frameClock_, scrollBar->value());
        scrollOffset_->setOnChange(
            [scrollBar](const double& offset) { scrollBar->setValue(static_cast<int>(std::lround(offset))); });
    }
    // While a scroll is still running, its value is left alone and just gets a new goal, so
    // holding an arrow key moves the list without jumps.
    if (!scrollOffset_->isAnimating()) {
        scrollOffset_->set(scrollBar->value(), std::nullopt); // the wheel may have moved the list since
    }
    scrollOffset_->set(centred, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.12));
}

void OrvaneSelectionPopover::setFrameClock(TarrowFrameClock* frameClock)
{
    // The animated value was built on the old clock, so it is dropped here and made anew on the
    // next scroll.
    scrollOffset_.reset();
    frameClock_ = frameClock;
}

int OrvaneSelectionPopover::rowOf(const std::string& value) const
{
    return rows_->rowOf(value);
}

// Handles key presses of the search field; everything else takes the normal way.
bool OrvaneSelectionPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchField_ && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        std::optional<OrvaneSelectionKey> key;
        switch (press->key()) {
        case Qt::Key_Down: key = OrvaneSelectionKey::down; break;
        case Qt::Key_Up: key = OrvaneSelectionKey::up; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: key = OrvaneSelectionKey::return_; break;
        case Qt::Key_Escape: key = OrvaneSelectionKey::escape; break;
        default: break;
        }
        // Keys other than these four go on to the line edit, as do combinations with Control, Alt
        // or Meta. Shift and the keypad flag do not count, so Enter on the keypad still works.
        if (!key || press->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return QWidget::eventFilter(watched, event);
        }
        const auto response = model_.press(*key);
        // The arrows can move the highlight, so the view follows before any callback runs.
        if (*key == OrvaneSelectionKey::down || *key == OrvaneSelectionKey::up) {
            mirrorHighlight();
            scrollToTarget();
        }
        // Callbacks last: the owner may close and delete the popover from inside them.
        if (response.chosen) {
            const std::string chosen = *response.chosen;
            onSelect_(chosen);
        } else if (response.dismisses) {
            onDismiss_();
        }
        // response is a local copy and can be read even if a callback has deleted the popover.
        // True keeps the key from the line edit, false lets it through.
        return response.handled;
    }
    return QWidget::eventFilter(watched, event);
}

void OrvaneSelectionPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The model is told on each showing and may change the highlight, so the view is brought in
    // line right after.
    model_.appear();
    mirrorHighlight();
    // The focus is set one turn of the event loop later, once the showing is done. With the field
    // as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, searchField_, [field = searchField_] { field->setFocus(Qt::PopupFocusReason); });
}

// Colours are set on the children's palettes and not on this widget's, so the call from
// changeEvent() does not set off another change here.
void OrvaneSelectionPopover::applyColors()
{
    QPalette magnifierPalette = magnifier_->palette();
    magnifierPalette.setColor(QPalette::WindowText, secondary(palette()));
    magnifier_->setPalette(magnifierPalette);
    QPalette fieldPalette = searchField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, primary(palette()));
    fieldPalette.setColor(QPalette::PlaceholderText, secondary(palette()));
    searchField_->setPalette(fieldPalette);
    // An icon is a finished picture with its colour drawn in, so it has to be rendered again for
    // each palette, here at the screen's pixel ratio.
    clearButton_->setIcon(
        QIcon(TarrowSymbolImage::image("xmark.circle.fill", 14, tertiary(palette()), 2, devicePixelRatioF())));
}

void OrvaneSelectionPopover::changeEvent(QEvent* event)
{
    // The search field's transparent base and placeholder and the clear button's pixmap are
    // drawn from the palette the pop-up lies on: a new theme redraws them.
    if (event->type() == QEvent::PaletteChange && searchField_) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

void OrvaneSelectionPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // A hairline edge keeps the pop-up apart from a window of the same colour under it.
    painter.setPen(divider(palette()));
    // With a pen one pixel wide, drawRect() reaches one pixel past the rectangle's width and
    // height; without the adjustment the right and bottom edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
