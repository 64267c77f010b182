#pragma once

#include <QWidget>

#include <optional>
#include <vector>
#include <string>

class QLabel;
class QVBoxLayout;

// One group of a settings page: an optional header (plain text; an empty title still makes a
// header, no title makes none) over a rounded box, one shade off the window colour, holding
// rows padded 10 × 8 with one-pixel separators between them. Never a footer.
class SettingsSection : public QWidget {
public:
    static constexpr int cornerRadius = 8;
    static constexpr int rowHorizontalPadding = 10;
    static constexpr int rowVerticalPadding = 8;

    explicit SettingsSection(std::optional<std::string> title, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    // Shows or hides a row added before, with its padding and the line above it.
    void setRowVisible(QWidget* row, bool visible);
    int rowCount() const { return rowCount_; }
    // The header, or none when the section has no title.
    QLabel* header() const { return header_; }

    // The box's colour on a window of `palette`: 5 % toward the text colour.
    static QColor boxColor(const QPalette& palette);

private:
    class Box;

    QLabel* header_ = nullptr;
    Box* box_;
    QVBoxLayout* rows_;
    int rowCount_ = 0;
    // Each row's padded frame and the separator above it (none for the first).
    struct PlacedRow {
        QWidget* row;
        QWidget* padded;
        QWidget* separator;
    };
    std::vector<PlacedRow> placedRows_;
};
