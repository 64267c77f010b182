#pragma once

#include <QScrollArea>

class QVBoxLayout;
class SettingsSection;

// The frame of every settings page: a grouped form that scrolls, its sections stacked 16 px
// apart inside 20-px margins, in the body font. It adds no title of its own.
class SettingsPage : public QScrollArea {
public:
    static constexpr int margin = 20;
    static constexpr int sectionSpacing = 16;

    explicit SettingsPage(QWidget* parent = nullptr);

    // Appends a section (or any other block) under the ones already added.
    void addSection(QWidget* section);
    QWidget* section(int index) const;

private:
    QWidget* content_;
    QVBoxLayout* sections_;
};
