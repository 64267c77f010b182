#pragma once

#include "Views/Settings/SettingsNavigator.h"

#include <QStackedWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// A plain navigator: a category page, and over it at most one detail page with a Back button
// and the page's title. Detail pages are made by `destination` each time they open.
class SettingsStackNavigator : public QStackedWidget, public SettingsNavigator {
public:
    using Destination = std::function<QWidget*(const SettingsRoute&)>;

    SettingsStackNavigator(QWidget* root, Destination destination, QWidget* parent = nullptr);

    void open(const SettingsRoute& route) override;
    // Back to the category page.
    void back();

    const std::optional<SettingsRoute>& currentRoute() const { return route_; }
    QWidget* root() const { return root_; }
    // The detail page shown, or none.
    QWidget* detailPage() const { return detailPage_; }
    QToolButton* backButton() const { return backButton_; }
    QLabel* title() const { return title_; }

private:
    QWidget* root_;
    Destination destination_;
    QWidget* detail_;
    QToolButton* backButton_;
    QLabel* title_;
    QWidget* detailPage_ = nullptr;
    std::optional<SettingsRoute> route_;
};
