#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "Support/Uuid.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/OrvaneViewContext.h"

#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

class OrvaneHistoryRow;
class QScrollArea;

// The history page: the rows, newest first, in a scroll view at most 286 high without scroll
// indicators, or, with no history, the empty state that teaches the double copy. Rows exist
// only for the visible part of the list and a screen on either side; they are identified by
// item id, so a row keeps its hover and focus while items arrive or leave around it. Row
// heights are cached per item id, output date and width. Focus moving onto a row scrolls it
// into view, which builds the rows after it. At least 238 high.
class OrvaneHistoryView final : public TarrowEnvironmentView {
public:
    using ItemCallback = std::function<void(const OrvaneHistoryItem&)>;
    struct Inputs {
        std::vector<OrvaneHistoryItem> items;
        std::map<Uuid, std::set<OrvaneAction>> visibleActionsByItem;
    };

    OrvaneHistoryView(const OrvaneViewContext& context, Inputs inputs, ItemCallback onSelect, ItemCallback onDelete,
                      QWidget* parent = nullptr);
    ~OrvaneHistoryView() override;

    void setInputs(Inputs inputs);

    bool isShowingEmptyState() const;
    QScrollArea* scrollArea() const { return scrollArea_; }
    QWidget* emptyState() const { return emptyState_; }
    // The rows that exist, in list order.
    std::vector<OrvaneHistoryRow*> builtRows() const;
    OrvaneHistoryRow* rowFor(const Uuid& id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    using HeightKey = std::tuple<Uuid, double, int>;

    QWidget* makeEmptyState();
    int rowHeight(const OrvaneHistoryItem& item, int width);
    void relayout();
    void buildVisibleRows();
    void scrollToRow(OrvaneHistoryRow* row);

    OrvaneViewContext context_;
    Inputs inputs_;
    ItemCallback onSelect_;
    ItemCallback onDelete_;
    QScrollArea* scrollArea_;
    QWidget* content_;
    QWidget* emptyState_;
    std::vector<int> offsets_; // the top of each row in the content, and the content's end
    std::map<Uuid, OrvaneHistoryRow*> rows_;
    std::map<HeightKey, int> heights_;
    QMetaObject::Connection focusWatch_;
};
