/*
 * Empties a layout and refills it with freshly made key caps.
 */
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderStyle.h"

#include <QLayout>
#include <QWidget>

void TarrowShortcutRecorderStyle::replaceKeyCaps(QLayout& layout, const std::vector<std::string>& symbols,
                                                 const std::function<QWidget*(const std::string& symbol)>& makeCap)
{
    // takeAt() gives up the item but leaves its widget alive, so both are deleted.
    while (QLayoutItem* item = layout.takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& symbol : symbols) {
        layout.addWidget(makeCap(symbol));
    }
}
