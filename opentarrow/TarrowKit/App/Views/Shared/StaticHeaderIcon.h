#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <string>

// A symbol in the header icon square that is no button: no hover look, no tooltip, no action.
class StaticHeaderIcon final : public TarrowEnvironmentView {
public:
    explicit StaticHeaderIcon(std::string systemName, QWidget* parent = nullptr);

    const std::string& systemName() const { return systemName_; }
    void setSystemName(std::string systemName);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string systemName_;
};
