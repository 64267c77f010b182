#pragma once

#include "DesignSystem/Selection/OrvaneSelectionPopoverModel.h"

#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListView;
class QToolButton;
class QStackedWidget;
class OrvaneSelectionIconView;
class TarrowFrameClock;
template <typename T>
class TarrowAnimatedValue;

// The content of the selection picker's pop-up: a search field over a sectioned list, one
// highlighted row the arrow keys move, Return choosing it and Escape asking to close. It never
// changes the selection: it reports a choice through `onSelect` and a request to close through
// `onDismiss`. It is 360 wide; its height follows the rows shown (or the no-results text).
// The list takes no focus: the keys reach the search field, and the highlighted row is
// mirrored into the list's current index for screen readers.
class OrvaneSelectionPopover : public QWidget {
public:
    using Model = OrvaneSelectionPopoverModel<std::string>;
    using Section = Model::Section;

    static constexpr int popoverWidth = 360;
    static constexpr int noResultsHeight = 120;

    OrvaneSelectionPopover(std::vector<Section> sections, std::string selectedValue, std::string searchPrompt,
                           std::function<void(const std::string&)> onSelect, std::function<void()> onDismiss,
                           QWidget* parent = nullptr);
    ~OrvaneSelectionPopover() override;

    // With a frame clock, an arrow key scrolls its row to the centre over 0.12 s (ease-out);
    // without one it jumps there.
    void setFrameClock(TarrowFrameClock* frameClock);
    // The tallest the pop-up may be, where the screen has less room than its list needs: the
    // list then keeps at least one row and scrolls.
    void setHeightLimit(int limit);

    const Model& model() const { return model_; }
    QLineEdit* searchField() const { return searchField_; }
    QListView* list() const { return list_; }
    // Whether the no-results text shows in place of the list.
    bool showsNoResults() const;

    // The no-results texts for a query, as drawn.
    static QString noResultsTitle(const QString& query);
    static QString noResultsMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Rows;
    class RowDelegate;
    class NoResultsView;

    void applyColors();
    void queryEdited(const QString& text);
    void refresh();
    void mirrorHighlight();
    void scrollToTarget();
    int rowOf(const std::string& value) const;

    Model model_;
    std::function<void(const std::string&)> onSelect_;
    std::function<void()> onDismiss_;
    OrvaneSelectionIconView* magnifier_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    NoResultsView* noResults_ = nullptr;
    Rows* rows_ = nullptr;
    TarrowFrameClock* frameClock_ = nullptr;
    int heightLimit_ = std::numeric_limits<int>::max();
    std::unique_ptr<TarrowAnimatedValue<double>> scrollOffset_;
};
