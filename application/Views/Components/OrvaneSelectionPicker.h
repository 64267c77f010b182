#pragma once

#include "DesignSystem/Selection/OrvaneSelectionPickerChrome.h"
#include "DesignSystem/Selection/OrvaneSelectionSection.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class OrvaneSelectionPopover;
class TarrowFrameClock;

// The compact control that shows the current choice of a searchable list (icon and title, or
// the placeholder) with a chevron, and opens the selection popover to change it. The popover is
// a pop-up window centred under the trigger, or above it when the screen lacks room below; with
// room on neither side it shrinks to the larger one, so it never covers the trigger. A
// pick writes the selection (also an unchanged one) and closes; Escape, a click elsewhere or on
// the trigger closes without a change. Keyboard focus rings the chevron; embedded, the box
// around the picker shows it instead.
class OrvaneSelectionPicker : public TarrowEnvironmentButton {
public:
    using Section = OrvaneSelectionSection<std::string>;

    static constexpr int standardMaximumWidth = 280;
    static constexpr int chevronSize = 24;
    static constexpr int spacing = 8;
    // The gap between the trigger and the pop-up.
    static constexpr int popoverGap = 6;

    OrvaneSelectionPicker(std::string placeholder, std::string searchPrompt, std::string accessibilityLabel,
                          OrvaneSelectionPickerChrome chrome, QWidget* parent = nullptr);
    ~OrvaneSelectionPicker() override;

    const std::string& selection() const { return selection_; }
    void setSelection(std::string selection);
    const std::vector<Section>& sections() const { return sections_; }
    void setSections(std::vector<Section> sections);
    // The clock the pop-up's keyboard scrolling moves on; none makes it jump.
    void setFrameClock(TarrowFrameClock* frameClock) { frameClock_ = frameClock; }
    // Called after every pick with the value written.
    void setOnSelectionWritten(std::function<void(const std::string&)> onSelectionWritten);

    // The first item carrying the selection, searching the sections in order.
    std::optional<OrvaneSelectionItem<std::string>> selectedItem() const;
    bool isPresented() const;
    OrvaneSelectionPopover* popover() const;
    // Where a pop-up of `popoverSize` goes for a trigger at `trigger` (global) on a screen whose
    // free area is `available`: centred below, else above, kept inside the screen's width.
    static QPoint popoverPosition(const QRect& trigger, const QSize& popoverSize, const QRect& available);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Screen readers hear the shown choice (or the placeholder) as the value.
    QString accessibleValue() const override { return shownTitle(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle();
    void present();
    void close();
    void choose(const std::string& value);
    void placePopover();
    void updateAccessibleValue();
    QString shownTitle() const;
    int contentWidth() const;

    std::string placeholder_;
    std::string searchPrompt_;
    OrvaneSelectionPickerChrome chrome_;
    std::string selection_;
    std::vector<Section> sections_;
    std::function<void(const std::string&)> onSelectionWritten_;
    QPointer<OrvaneSelectionPopover> popover_;
    TarrowFrameClock* frameClock_ = nullptr;
};
