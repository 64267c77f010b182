#pragma once

#include "OrvaneCore/OrvaneOutput.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "Views/Components/CopyFeedback.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/OrvaneViewContext.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class OutputCopyButton;
class QMenu;

// The copy control of a history row. With no stored result it shows nothing; with one it is an
// OutputCopyButton for that result; with two it is a button that opens a menu with one "Copy …"
// entry per result, in the item's order, opened on a press as menus are, and shows a check mark
// for 0.7 s after the clipboard took the chosen text. The panel stays expanded while the menu is
// open, and the menu's entries are made anew only when the results change. `shownWithoutFocus`
// false (the row is neither hovered nor focused) hides the control and lets the pointer through.
// The control only holds the one button of its form: screen readers meet that button alone.
class HistoryCopyControl final : public QWidget {
public:
    HistoryCopyControl(const OrvaneViewContext& context, std::vector<OrvaneOutput> outputs, bool shownWithoutFocus,
                       QWidget* parent = nullptr);
    ~HistoryCopyControl() override;

    void setOutputs(std::vector<OrvaneOutput> outputs);
    void setShownWithoutFocus(bool shown);

    // The single result's button, or nullptr.
    OutputCopyButton* singleButton() const { return single_; }
    // The button that opens the menu of the two-result form, or nullptr.
    TarrowEnvironmentButton* menuButton() const;
    // The menu of the two-result form, or nullptr.
    QMenu* menu() const { return menu_; }
    // Told each time the menu opens or closes.
    void setMenuOpenHandler(std::function<void(bool isOpen)> handler) { menuOpenHandler_ = std::move(handler); }
    std::optional<OrvaneAction> copiedAction() const;
    QString helpText() const;
    // Copies `output`'s text, as its menu entry does.
    void copy(const OrvaneOutput& output);

    QSize sizeHint() const override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    class MenuButton;

    void render();
    void placeInTabOrder(QWidget* button);
    void rebuildMenu();
    void copiedChanged(bool animated);
    void openMenu();

    OrvaneViewContext context_;
    std::vector<OrvaneOutput> outputs_;
    bool shownWithoutFocus_;
    std::optional<OrvaneAction> lastCopied_;
    CopyFeedback feedback_;
    TarrowSymbolReplaceEffect symbol_;
    OutputCopyButton* single_ = nullptr;
    MenuButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    // The results the menu's entries were made for.
    std::vector<OrvaneOutput> menuOutputs_;
    std::function<void(bool)> menuOpenHandler_;
    RenderOncePerTurn renders_;
};
