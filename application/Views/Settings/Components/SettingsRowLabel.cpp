#include "Views/Settings/Components/SettingsRowLabel.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsRowLabel::SettingsRowLabel(std::string title, std::string detail, QWidget* parent)
    : QWidget(parent), title_(new QLabel(QString::fromStdString(title), this)),
      detail_(new QLabel(QString::fromStdString(detail), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QLabel* label : {title_, detail_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(label);
    }
    detail_->setFont(SettingsTextStyle::subheadline());
    TarrowWindowTheme::setTextRole(detail_, TarrowTextRole::secondary);
}
