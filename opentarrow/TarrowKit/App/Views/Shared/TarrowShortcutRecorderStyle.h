#pragma once

#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderState.h"

#include <QPainterPath>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLayout;
class QWidget;

class QPainter;
class TarrowShortcutRecorder;

// How one window draws its shortcut recorder and what it says: the button's content and look
// and its spoken name. Each window has its own; the recorder does the rest.
class TarrowShortcutRecorderStyle {
public:
    virtual ~TarrowShortcutRecorderStyle() = default;

    // Gives the button its child views (key caps, a prompt); called once, as the button is made.
    virtual void build(TarrowShortcutRecorder& button) { (void)button; }
    // Shows `state` in the button's content.
    virtual void present(TarrowShortcutRecorder& button, const TarrowShortcutRecorderState& state) = 0;
    // Places the child views in the button's new size.
    virtual void layOut(TarrowShortcutRecorder& button) { (void)button; }
    virtual QSize sizeHint(const TarrowShortcutRecorder& button) const = 0;
    virtual void paint(QPainter& painter, const TarrowShortcutRecorder& button) const = 0;
    // The shape the kit's keyboard-focus outline follows; none when the style draws its own.
    virtual std::optional<QPainterPath> focusOutline(const TarrowShortcutRecorder& button) const
    {
        (void)button;
        return std::nullopt;
    }
    // The button's name, value and hint for a screen reader.
    virtual QString accessibleName(const TarrowShortcutRecorder& button,
                                   const TarrowShortcutRecorderState& state) const = 0;
    virtual QString accessibleValue(const TarrowShortcutRecorderState& state) const
    {
        (void)state;
        return {};
    }
    virtual QString accessibleDescription() const = 0;

protected:
    // Replaces the key caps in `layout` by one `makeCap` per symbol, in order.
    static void replaceKeyCaps(QLayout& layout, const std::vector<std::string>& symbols,
                               const std::function<QWidget*(const std::string& symbol)>& makeCap);
};
