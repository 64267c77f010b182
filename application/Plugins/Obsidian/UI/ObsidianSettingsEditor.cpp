#include "Plugins/Obsidian/UI/ObsidianSettingsEditor.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Plugins/Obsidian/UI/QtFolderChooser.h"
#include "Plugins/UI/PluginFeedbackLabel.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

// A one-line label that paints its text shortened in the middle to the width it gets, and
// asks for no width of its own, so a long path never widens the page.
class ObsidianSettingsEditor::FolderPathLabel final : public QLabel {
public:
    explicit FolderPathLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

ObsidianSettingsEditor::ObsidianSettingsEditor(ObsidianPlugin& plugin, std::unique_ptr<FolderChooser> chooser,
                                               QWidget* parent)
    : SettingsPage(parent)
    , model_(plugin)
    , chooser_(chooser ? std::move(chooser) : std::make_unique<QtFolderChooser>())
    , render_(this, [this] { refresh(); })
{
    OrvaneSymbolPaths::registerAll();
    overview_ = new PluginSettingsOverview(plugin.descriptor(), plugin.state(), plugin.automaticallySavesResults());
    addSection(overview_);

    folderSection_ = new SettingsSection(std::string("Notes folder"));
    SettingsSection* folder = folderSection_;
    auto* folderRow = new QWidget;
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(10);
    folderSymbol_ = new OrvaneSelectionIconView(OrvaneSelectionIcon::system("folder"), 16, folderRow);
    folderLabel_ = new FolderPathLabel(folderRow);
    chooseFolder_ = new QPushButton(QStringLiteral("Choose Folder…"), folderRow);
    chooseFolder_->setAutoDefault(false);
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { chooseFolder(); });
    folderLayout->addWidget(folderSymbol_, 0, Qt::AlignVCenter);
    folderLayout->addWidget(folderLabel_, 1, Qt::AlignVCenter);
    folderLayout->addWidget(chooseFolder_, 0, Qt::AlignVCenter);
    folder->addRow(folderRow);

    disconnectRow_ = new QWidget;
    auto* disconnectLayout = new QHBoxLayout(disconnectRow_);
    disconnectLayout->setContentsMargins(0, 0, 0, 0);
    disconnect_ = new QPushButton(QStringLiteral("Disconnect"), disconnectRow_);
    disconnect_->setAutoDefault(false);
    connect(disconnect_, &QPushButton::clicked, this, [this] { confirmDisconnect(); });
    disconnectLayout->addWidget(disconnect_);
    disconnectLayout->addStretch(1);
    folder->addRow(disconnectRow_);
    addSection(folder);

    feedbackSection_ = new SettingsSection(std::nullopt);
    feedbackLabel_ = new PluginFeedbackLabel(PluginFeedback{});
    feedbackSection_->addRow(feedbackLabel_);
    feedbackSection_->hide();
    addSection(feedbackSection_);

    auto* automation = new SettingsSection(std::string("Automation"));
    automation_ = new SettingsSwitch([this] { return model_.automaticallySavesResults(); },
                                     [this](bool enabled) { model_.setAutomaticallySavesResults(enabled); });
    automation_->setAccessibleName(QStringLiteral("Save results automatically"));
    automation_->setAccessibleDescription(QStringLiteral("Save each newly completed result as an Obsidian note."));
    automation->addRow(new SettingsLabeledRow("Save results automatically",
                                              "Save each newly completed result as an Obsidian note.", automation_));
    addSection(automation);

    changes_ = plugin.observeWillChange([this] { render_.schedule(); });
    assignTextRoles();
    refresh();
}

ObsidianSettingsEditor::~ObsidianSettingsEditor() = default;

QLabel* ObsidianSettingsEditor::folderLabel() const
{
    return folderLabel_;
}

void ObsidianSettingsEditor::refresh()
{
    ObsidianPlugin& plugin = model_.plugin();
    overview_->setState(plugin.state(), plugin.automaticallySavesResults());
    const QString path = QString::fromStdString(model_.folderText());
    folderLabel_->setText(path);
    folderLabel_->setAccessibleName(path);
    folderLabel_->setToolTip(model_.hasFolder() ? path : QString());
    folderSection_->setRowVisible(disconnectRow_, model_.showsDisconnect());
    if (const auto& feedback = model_.feedback()) {
        feedbackLabel_->setFeedback(*feedback);
        feedbackSection_->show();
    } else {
        feedbackSection_->hide();
    }
    automation_->refresh();
    automation_->setEnabled(model_.isAutomationEnabled());
    assignTextRoles();
}

void ObsidianSettingsEditor::chooseFolder()
{
    if (isChoosingFolder_) {
        return;
    }
    isChoosingFolder_ = true;
    chooser_->chooseFolder(this, [editor = QPointer(this)](FolderChooser::Answer answer) {
        if (!editor) {
            return;
        }
        editor->isChoosingFolder_ = false;
        editor->model_.folderChosen(answer);
        editor->refresh();
    });
}

QMessageBox* ObsidianSettingsEditor::disconnectConfirmation() const
{
    return confirmation_.data();
}

void ObsidianSettingsEditor::confirmDisconnect()
{
    if (confirmation_) {
        return;
    }
    const TarrowConfirmationDialog::Content content{QStringLiteral("Disconnect Obsidian?"),
                                                    QStringLiteral("Existing notes will not be deleted."),
                                                    QStringLiteral("Disconnect"), true};
    confirmation_ = TarrowConfirmationDialog::open(this, content, [editor = QPointer(this)](bool confirmed) {
        if (confirmed && editor) {
            editor->model_.disconnect();
            editor->refresh();
        }
    });
}

void ObsidianSettingsEditor::assignTextRoles()
{
    TarrowWindowTheme::setTextRole(folderSymbol_, TarrowTextRole::secondary);
    TarrowWindowTheme::setTextRole(folderLabel_, model_.hasFolder() ? TarrowTextRole::primary : TarrowTextRole::secondary);
    TarrowWindowTheme::setTextRole(disconnect_, TarrowTextRole::destructive);
}
