#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/History/OrvaneHistoryRowModel.h"
#include "Views/OrvaneViewContext.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <set>

class HistoryCopyControl;
class OrvaneActionGlyphs;

// One entry of the history list: an open button (the action glyphs, up to two lines of preview
// and the metadata line) and, while the pointer is over the row or any of its controls has
// keyboard focus (or its copy menu is open), a chevron, the copy control and the delete button. The delete button keeps
// its place while hidden, so the text column keeps its width. A thin separator closes the row.
// Only a bounded prefix of the preview is ever laid out, and its second line is elided; it runs
// in the direction of its script, the metadata line in the panel's.
// Hover eases the fill and the chevron in over 0.18 s and the delete button over 0.1 s; focus
// reveals them at once and eases the accent ring over 0.18 s.
class OrvaneHistoryRow final : public TarrowEnvironmentView {
public:
    struct Inputs {
        OrvaneHistoryItem item;
        std::set<OrvaneAction> visibleActions;
    };

    OrvaneHistoryRow(const OrvaneViewContext& context, Inputs inputs, std::function<void()> onOpen,
                     std::function<void()> onDelete, QWidget* parent = nullptr);
    ~OrvaneHistoryRow() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    const OrvaneHistoryRowModel& rowModel() const { return rowModel_; }

    // The pointer's presence; the list sets it as the pointer moves, also over rows it rebuilt.
    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    bool isRevealed() const;
    // How many lines the preview takes at the current width: one or two.
    int previewLineCount() const;

    QAbstractButton* openButton() const;
    QAbstractButton* deleteButton() const;
    HistoryCopyControl* copyControl() const { return copyControl_; }

    // The row's height at `width` for a preview: one or two lines of text, the metadata line,
    // padding and the separator.
    static int heightFor(const QString& preview, int width);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(rowModel_.preview, width); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class OpenButton;
    class DeleteButton;

    void render();
    void layOut();
    void revealChanged(std::optional<TarrowAnimation> rowAnimation, std::optional<TarrowAnimation> deleteAnimation);

    OrvaneViewContext context_;
    Inputs inputs_;
    OrvaneHistoryRowModel rowModel_;
    bool hovered_ = false;
    bool focusInside_ = false;
    bool copyMenuOpen_ = false;
    OpenButton* open_;
    OrvaneActionGlyphs* glyphs_;
    HistoryCopyControl* copyControl_;
    DeleteButton* delete_;
    QMetaObject::Connection focusWatch_;
    // What is drawn, each from 0 to 1: the hover fill, the chevron and the delete button. The
    // buttons ease their own press and focus ring.
    TarrowAnimatedValue<double> hoverFill_;
    TarrowAnimatedValue<double> chevron_;
    TarrowAnimatedValue<double> deleteShown_;
};
