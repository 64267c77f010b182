#pragma once

#include "TarrowKit/App/Theme/TarrowTextRole.h"

#include <QWidget>

#include <string>

class QLabel;
class OrvaneSelectionIconView;

// A label with a symbol before its text, both in one colour ("Saved", "In use"). It sets no
// font of its own: the symbol follows the text's size.
class SettingsSymbolLabel : public QWidget {
public:
    SettingsSymbolLabel(std::string symbol, std::string text, QWidget* parent = nullptr);

    void setContent(std::string symbol, std::string text);
    // The symbol and the text take the role's colour from the window's theme.
    void setRole(TarrowTextRole role);

    QLabel* text() const { return text_; }
    const std::string& symbolName() const { return symbol_; }

private:
    std::string symbol_;
    OrvaneSelectionIconView* icon_;
    QLabel* text_;
};
