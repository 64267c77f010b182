/*
 * Shows the history as a scrolling list that builds widgets only for rows near the visible part,
 * or a hint when there are no items. setInputs() drops the rows of items that left, then
 * relayout() turns row heights into offsets_ and buildVisibleRows() creates, refreshes, places and
 * discards rows by them. Scrolling runs buildVisibleRows() again, and a resize runs relayout().
 * rows_ and rowTops_ are keyed by item id and are erased together, since each animated top moves
 * its row through a plain pointer. offsets_ must match the items before any rows are built.
 */
#include "Views/History/OrvaneHistoryView.h"

#include "Domain/OrvaneHistoryPreviewCache.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "DesignSystem/OrvaneAccessibleView.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/History/KeyCap.h"
#include "Views/History/OrvaneHistoryRow.h"
#include "Views/History/OrvaneHistoryRowModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The page asks for at least 238, and a list grows to 286 before it scrolls.
constexpr int minimumPageHeight = 238;
constexpr int maximumListHeight = 286;
constexpr int emptyStateMinimumHeight = 168;
constexpr int stackPadding = 1;

// Made without a parent: the layout it is added to gives it one. Plain text keeps markup
// characters literal.
QLabel* textLabel(const QString& text, const TarrowFontSpec& font)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font.font());
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The key caps name the desktop's own copy keys.
const QString copyKeys = QStringLiteral("Ctrl C");

} // namespace

// content_ starts without a parent and passes to the scroll area in setWidget(). The scroll and
// focus connections stand before the first rows are built by setInputs(), which comes last because
// it lays out every widget made above it.
OrvaneHistoryView::OrvaneHistoryView(const OrvaneViewContext& context, Inputs inputs, ItemCallback onSelect,
                                     ItemCallback onDelete, QWidget* parent)
    : TarrowEnvironmentView(parent), context_(context), onSelect_(std::move(onSelect)), onDelete_(std::move(onDelete)),
      scrollArea_(new QScrollArea(this)), content_(new QWidget), emptyState_(nullptr),
      removals_(new TarrowSnapshotTransition(context.frameClock, content_))
{
    OrvaneSymbolPaths::registerAll();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // The rows are the stops; the nameless area that scrolls them is none.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hidden bars still hold the scroll position, which buildVisibleRows() reads and
    // focusNextPrevChild() sets.
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout() sizes content_ itself, from the sum of the row heights.
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setWidget(content_);
    scrollArea_->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    emptyState_ = makeEmptyState();
    emptyState_->setParent(this);
    QObject::connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRows(); });
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (const auto& [id, row] : rows_) {
            if (now != nullptr && row->isAncestorOf(now)) {
                // Scrolling can run buildVisibleRows(), which may erase entries of rows_, so the
                // loop must end here.
                scrollToRow(row);
                return;
            }
        }
    });
    setInputs(std::move(inputs));
}

// Qt would end this connection only in QObject's destructor, after rows_ is gone and while the
// deleted children may still give up focus.
OrvaneHistoryView::~OrvaneHistoryView()
{
    QObject::disconnect(focusWatch_);
}

QWidget* OrvaneHistoryView::makeEmptyState()
{
    auto* state = new QWidget;
    auto* column = new QVBoxLayout(state);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignCenter);

    auto* symbol = new QLabel;
    symbol->setAlignment(Qt::AlignHCenter);
    auto* title = textLabel(QStringLiteral("Copy a selection twice"), OrvanePanelTypography::emptyHistoryTitle);
    auto* hint =
        textLabel(QStringLiteral("Orvane will open here with the result."), OrvanePanelTypography::emptyHistoryHint);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(title);
    texts->addWidget(hint);

    auto* keys = new QWidget;
    keys->setAccessibleName(QStringLiteral("Press %1 twice").arg(copyKeys));
    auto* keyRow = new QHBoxLayout(keys);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(8);
    auto* arrow = new QLabel;
    keyRow->addWidget(new KeyCap(copyKeys));
    keyRow->addWidget(arrow);
    keyRow->addWidget(new KeyCap(copyKeys));
    // Has to follow the addWidget() calls: the layout makes the caps and the arrow children of
    // `keys`, and findChildren() sees only those.
    for (QWidget* child : keys->findChildren<QWidget*>()) {
        OrvaneAccessibleView::hideFromScreenReaders(child); // the row speaks as one
    }
    OrvaneAccessibleView::hideFromScreenReaders(symbol);

    column->addWidget(symbol);
    column->addLayout(texts);
    column->addWidget(keys, 0, Qt::AlignHCenter);

    // The observer runs before the environment holds its new values: paint with the values it hands over.
    const auto applyTheme = [this, symbol, title, hint, arrow](const TarrowResolvedTheme& theme) {
        // The symbols are pictures with their colour drawn in, so each theme change renders them
        // anew at the screen's pixel ratio.
        const double scale = devicePixelRatioF();
        symbol->setPixmap(TarrowSymbolImage::image("text.quote", 30, theme.secondaryLabel,
                                                   TarrowSymbolImage::weightFor(QFont::Light), scale));
        const TarrowFontSpec& arrowFont = OrvanePanelTypography::emptyHistoryArrow;
        arrow->setPixmap(TarrowSymbolImage::image("arrow.right", TarrowSymbolImage::glyphSize(arrowFont),
                                                  theme.quaternaryLabel, TarrowSymbolImage::weightFor(QFont::Medium),
                                                  scale));
        setTextColor(title, theme.primaryLabel);
        setTextColor(hint, theme.tertiaryLabel);
    };
    new TarrowEnvironmentObserver(state,
                                  [applyTheme](const TarrowEnvironmentValues& values) { applyTheme(values.theme); });
    applyTheme(environment().theme);
    return state;
}

// Takes over a new list. `animation` eases rows to their new places and fades out those that left;
// without one, or with reduced motion, the change is immediate.
void OrvaneHistoryView::setInputs(Inputs inputs, std::optional<TarrowAnimation> animation)
{
    inputs_ = std::move(inputs);
    if (TarrowMotionPreference::shared().reduceMotion()) {
        animation.reset();
    }
    // Kept in a member only while relayout() runs, for placeRow() to read. It is cleared
    // afterwards, so that later scrolling and resizing put rows in place without easing.
    changeAnimation_ = animation;
    // Rows of items that left go; those that stay keep their widgets and so their state.
    std::set<Uuid> present;
    for (const auto& item : inputs_.items) {
        present.insert(item.id());
    }
    for (auto entry = rows_.begin(); entry != rows_.end();) {
        if (!present.contains(entry->first)) {
            // The transition gets the row while it is still shown and in its old place, before it
            // is hidden below.
            if (animation) {
                removals_->remove(entry->second, {.opacity = 0}, animation);
            }
            rowTops_.erase(entry->first);
            // Deleted later rather than now, because onDelete_ may lead back here while the row's
            // own delete button is still sending its click. Hiding it takes it off the page at
            // once.
            entry->second->deleteLater();
            entry->second->hide();
            entry = rows_.erase(entry);
        } else {
            ++entry;
        }
    }
    relayout();
    changeAnimation_.reset();
    // The page is as tall as its list: the layout above asks again.
    updateGeometry();
}

bool OrvaneHistoryView::isShowingEmptyState() const
{
    return inputs_.items.empty();
}

// Goes through the items rather than rows_, so the rows come in list order and not in the order of
// their ids.
std::vector<OrvaneHistoryRow*> OrvaneHistoryView::builtRows() const
{
    std::vector<OrvaneHistoryRow*> ordered;
    for (const auto& item : inputs_.items) {
        if (const auto found = rows_.find(item.id()); found != rows_.end()) {
            ordered.push_back(found->second);
        }
    }
    return ordered;
}

OrvaneHistoryRow* OrvaneHistoryView::rowFor(const Uuid& id) const
{
    const auto found = rows_.find(id);
    return found != rows_.end() ? found->second : nullptr;
}

// Remembers heights by item, update time and width, so measuring happens once per combination. A
// preview that changes must therefore bring a new update time, or the old height is returned. The
// preview is bounded just as the row bounds it, so both measure the same text.
int OrvaneHistoryView::rowHeight(const OrvaneHistoryItem& item, int width) const
{
    const HeightKey key{item.id(), item.updatedAt().secondsSince1970, width};
    if (const auto found = heights_.find(key); found != heights_.end()) {
        return found->second;
    }
    const QString preview = OrvaneHistoryRowModel::boundedPrefix(OrvaneHistoryPreviewCache::preview(item));
    const int height = OrvaneHistoryRow::heightFor(preview, width);
    heights_.emplace(key, height);
    return height;
}

// Stops adding once `limit` is reached, so a long history is not measured in full just to size the
// page. With a limit of 286 and rows of 80 the sum runs 2, 82, 162, 242, 322; the fifth row is not
// measured and the result is 286.
int OrvaneHistoryView::contentHeight(int width, int limit) const
{
    int height = 2 * stackPadding;
    for (const auto& item : inputs_.items) {
        if (height >= limit) {
            break;
        }
        height += rowHeight(item, width);
    }
    return std::min(height, limit);
}

int OrvaneHistoryView::heightForWidth(int width) const
{
    if (inputs_.items.empty()) {
        return std::max(minimumPageHeight, std::max(emptyStateMinimumHeight, emptyState_->sizeHint().height()));
    }
    return std::max(minimumPageHeight, contentHeight(std::max(1, width), maximumListHeight));
}

QSize OrvaneHistoryView::sizeHint() const
{
    // Row heights depend on the width: the layout asks again at the width it gives.
    const int width = this->width() > 1 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

// Recomputes every row's place for the current width. offsets_ gets one entry more than there are
// items: entry i is the top of row i and the last is the bottom of the final row. Rows of 80 and
// 62 give 1, 81 and 143, and a content height of 144.
void OrvaneHistoryView::relayout()
{
    const bool empty = inputs_.items.empty();
    emptyState_->setVisible(empty);
    scrollArea_->setVisible(!empty);
    if (empty) {
        emptyState_->setGeometry(0, 0, width(), std::max(emptyStateMinimumHeight, emptyState_->sizeHint().height()));
        return;
    }
    const int width = std::max(1, this->width());
    offsets_.assign(1, stackPadding);
    offsets_.reserve(inputs_.items.size() + 1);
    for (const auto& item : inputs_.items) {
        offsets_.push_back(offsets_.back() + rowHeight(item, width));
    }
    const int contentHeight = offsets_.back() + stackPadding;
    // offsets_ must be complete by now: a shorter content can lower the scroll position, and that
    // signal runs buildVisibleRows() at once. Rows also take their width from content_.
    content_->resize(width, contentHeight);
    // Given less than the list needs, the list fits the page, so its end can scroll into view.
    scrollArea_->setGeometry(0, 0, width, std::min({contentHeight, maximumListHeight, std::max(1, height())}));
    buildVisibleRows();
}

// Keeps widgets for the rows within one viewport height above and below the visible part. Item ids
// must be unique, as two items with one id would share a single widget.
void OrvaneHistoryView::buildVisibleRows()
{
    // relayout() leaves offsets_ untouched for an empty list, so it must not be read here.
    if (inputs_.items.empty()) {
        return;
    }
    // The scroll view's own height: its viewport may not have been laid out yet.
    const int viewportHeight = std::max(1, scrollArea_->height());
    const int scrolled = scrollArea_->verticalScrollBar()->value();
    const int top = scrolled - viewportHeight;
    const int bottom = scrolled + 2 * viewportHeight;
    // Finds the first row that starts below `top` and steps back one, to the row that spans it.
    // With offsets 1, 81, 161, 241 and `top` at 114, the search stops at 161 and `begin` is 1, the
    // row from 81 to 161. The final entry is left out because it is a bottom, not a row. Near the
    // start `top` is negative and `begin` is 0.
    const auto first = std::upper_bound(offsets_.begin(), offsets_.end() - 1, top);
    const std::size_t begin = first == offsets_.begin() ? 0 : static_cast<std::size_t>(first - offsets_.begin() - 1);

    std::set<Uuid> wanted;
    QWidget* previous = nullptr;
    for (std::size_t index = begin; index < inputs_.items.size() && offsets_[index] < bottom; ++index) {
        const OrvaneHistoryItem& item = inputs_.items[index];
        wanted.insert(item.id());
        const auto found = inputs_.visibleActionsByItem.find(item.id());
        OrvaneHistoryRow::Inputs rowInputs{
            item, found != inputs_.visibleActionsByItem.end() ? found->second : std::set<OrvaneAction>{}};
        // Adds a null entry for an item without a row, which the branch below fills.
        OrvaneHistoryRow*& row = rows_[item.id()];
        if (row == nullptr) {
            const Uuid id = item.id();
            // Looks the item up by id at the time of the click. A pointer to the item would dangle
            // once setInputs() replaces the list; an item that has since gone gives null, and the
            // click does nothing.
            const auto find = [this, id]() -> const OrvaneHistoryItem* {
                for (const auto& candidate : inputs_.items) {
                    if (candidate.id() == id) {
                        return &candidate;
                    }
                }
                return nullptr;
            };
            row = new OrvaneHistoryRow(
                context_, std::move(rowInputs),
                [this, find] {
                    if (const auto* current = find()) {
                        onSelect_(*current);
                    }
                },
                [this, find] {
                    if (const auto* current = find()) {
                        onDelete_(*current);
                    }
                },
                content_);
            // A child added to a parent that is already visible stays hidden until it is shown.
            row->show();
        } else {
            row->setInputs(std::move(rowInputs));
        }
        placeRow(row, item.id(), offsets_[index], offsets_[index + 1] - offsets_[index]);
        // Keyboard focus follows the list's order.
        if (previous != nullptr) {
            // New widgets join the end of Qt's focus chain, so a row built while scrolling up
            // would otherwise come after the rows below it.
            QWidget::setTabOrder(previous, row->openButton());
        }
        previous = row->deleteButton();
    }
    for (auto entry = rows_.begin(); entry != rows_.end();) {
        // Deleting the focused row would lose the keyboard's place in the list, so it outlives its
        // range until a later pass finds the focus elsewhere.
        const bool keepsFocus =
            QApplication::focusWidget() != nullptr && entry->second->isAncestorOf(QApplication::focusWidget());
        if (!wanted.contains(entry->first) && !keepsFocus) {
            rowTops_.erase(entry->first);
            entry->second->deleteLater();
            entry->second->hide();
            entry = rows_.erase(entry);
        } else {
            ++entry;
        }
    }
}

// Sets where a row belongs and where it is drawn now. A new row starts at its target; a known one
// whose target changed moves there with changeAnimation_, or at once when that is empty. An
// unchanged target is left alone, so a pass caused by scrolling does not disturb a running move.
void OrvaneHistoryView::placeRow(OrvaneHistoryRow* row, const Uuid& id, int top, int height)
{
    auto& drawnTop = rowTops_[id];
    if (!drawnTop) {
        drawnTop = std::make_unique<TarrowAnimatedValue<double>>(context_.frameClock, top);
        drawnTop->setOnChange([row](const double& y) { row->move(0, static_cast<int>(std::lround(y))); });
    } else if (drawnTop->targetValue() != top) {
        // Rows built before the change move from where they were; the others are put in place.
        drawnTop->set(top, changeAnimation_);
    }
    // Uses the top as drawn at this moment, not the target, so a moving row does not jump ahead.
    // Its callback moves it the rest of the way.
    row->setGeometry(0, static_cast<int>(std::lround(drawnTop->presentedValue())), content_->width(), height);
}

bool OrvaneHistoryView::isAnimating() const
{
    return removals_->isRunning()
           || std::ranges::any_of(rowTops_, [](const auto& entry) { return entry.second->isAnimating(); });
}

// Handles only Tab from the last built row's delete button; every other move goes to the base
// class.
bool OrvaneHistoryView::focusNextPrevChild(bool next)
{
    // The rows after the last one built do not exist yet: Tab builds the next and moves there.
    const std::vector<OrvaneHistoryRow*> built = builtRows();
    if (next && !built.empty() && QApplication::focusWidget() == built.back()->deleteButton()) {
        const Uuid lastID = built.back()->inputs().item.id();
        const auto last = std::ranges::find_if(inputs_.items, [&](const auto& item) { return item.id() == lastID; });
        const auto index = static_cast<std::size_t>(last - inputs_.items.begin());
        if (index + 1 < inputs_.items.size()) {
            QScrollBar* bar = scrollArea_->verticalScrollBar();
            // offsets_[index + 2] is the bottom of the next row and exists because offsets_ has
            // one entry more than the items. With that bottom at 641 and an area 286 high the
            // position becomes 355; std::max keeps the list from scrolling back.
            bar->setValue(std::max(bar->value(), offsets_[index + 2] - scrollArea_->height()));
            // Called directly as well, since setValue() sends no signal when the position stays
            // the same.
            buildVisibleRows();
            if (OrvaneHistoryRow* following = rowFor(inputs_.items[index + 1].id())) {
                following->openButton()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return TarrowEnvironmentView::focusNextPrevChild(next);
}

void OrvaneHistoryView::scrollToRow(OrvaneHistoryRow* row)
{
    scrollArea_->ensureWidgetVisible(row, 0, 0);
}

void OrvaneHistoryView::resizeEvent(QResizeEvent*)
{
    // A new width rewraps the previews, so heights and offsets have to be worked out again.
    relayout();
}
