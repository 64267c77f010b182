/*
 * Builds the folder part of the settings page and keeps it in line with the model. Clicks act on
 * the model, and refresh() then copies its state into the widgets; the plug-in's change
 * announcements lead to the same refresh(). Choosing a folder is asynchronous: a flag admits one
 * open chooser at a time, and the answer returns through a callback that may find the editor gone.
 */
#include "Plugins/Obsidian/UI/ObsidianSettingsEditor.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Plugins/Obsidian/UI/QtFolderChooser.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

// A one-line label that paints its text shortened in the middle to the width it gets, and
// asks for no width of its own, so a long path never widens the page.
class ObsidianSettingsEditor::FolderPathLabel final : public QLabel {
public:
    explicit FolderPathLabel(QWidget* parent) : QLabel(parent)
    {
        // Keeps a folder name that looks like markup from being laid out as rich text when QLabel
        // works out its height.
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
        // Only the painted text is shortened: text() still returns the whole path, and each
        // repaint cuts it anew for the current width.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

ObsidianSettingsEditor::ObsidianSettingsEditor(ObsidianPlugin& plugin, std::unique_ptr<FolderChooser> chooser,
                                               QWidget* parent)
    : PluginSettingsFrame(plugin.descriptor(), plugin.state(), plugin.automaticallySavesResults(),
                          {.automationDetail = "Save each newly completed result as an Obsidian note.",
                           .disconnectTitle = "Disconnect Obsidian?",
                           .disconnectMessage = "Existing notes will not be deleted."},
                          parent),
      model_(plugin), chooser_(chooser ? std::move(chooser) : std::make_unique<QtFolderChooser>()),
      render_(this, [this] { refresh(); })
{
    OrvaneSymbolPaths::registerAll();

    folderSection_ = new SettingsSection(std::string("Notes folder"));
    SettingsSection* folder = folderSection_;
    auto* folderRow = new QWidget;
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(10);
    folderSymbol_ = new OrvaneSelectionIconView(OrvaneSelectionIcon::system("folder"), 16, folderRow);
    TarrowWindowTheme::setTextRole(folderSymbol_, TarrowTextRole::secondary);
    folderLabel_ = new FolderPathLabel(folderRow);
    chooseFolder_ = new QPushButton(QStringLiteral("Choose Folder…"), folderRow);
    // Inside a dialog, an auto-default button can be pressed by Enter; this one should open the
    // chooser only when it is itself activated.
    chooseFolder_->setAutoDefault(false);
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { chooseFolder(); });
    folderLayout->addWidget(folderSymbol_, 0, Qt::AlignVCenter);
    folderLayout->addWidget(folderLabel_, 1, Qt::AlignVCenter);
    folderLayout->addWidget(chooseFolder_, 0, Qt::AlignVCenter);
    folder->addRow(folderRow);

    disconnectRow_ = new QWidget;
    auto* disconnectLayout = new QHBoxLayout(disconnectRow_);
    disconnectLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton* disconnect = makeDisconnectButton([this] {
        model_.disconnect();
        refresh();
    });
    disconnect->setParent(disconnectRow_);
    disconnectLayout->addWidget(disconnect);
    disconnectLayout->addStretch(1);
    folder->addRow(disconnectRow_);
    addSection(folder);

    addClosingSections({[this] { return model_.automaticallySavesResults(); },
                        [this](bool enabled) { model_.setAutomaticallySavesResults(enabled); }});

    // The announcement runs before the fields change, so calling refresh() straight from it would
    // still read the old values; the redraw is therefore requested through render_.
    changes_ = plugin.observeWillChange([this] { render_.schedule(); });
    refresh();
}

ObsidianSettingsEditor::~ObsidianSettingsEditor() = default;

QLabel* ObsidianSettingsEditor::folderLabel() const
{
    // FolderPathLabel is defined only in this source file, so its conversion to QLabel has to be
    // compiled here.
    return folderLabel_;
}

void ObsidianSettingsEditor::refresh()
{
    ObsidianPlugin& plugin = model_.plugin();
    const QString path = QString::fromStdString(model_.folderText());
    folderLabel_->setText(path);
    folderLabel_->setAccessibleName(path);
    // The painted path may be shortened, so the tooltip gives it in full; the text shown without a
    // folder needs none.
    folderLabel_->setToolTip(model_.hasFolder() ? path : QString());
    folderSection_->setRowVisible(disconnectRow_, model_.showsDisconnect());
    TarrowWindowTheme::setTextRole(folderLabel_,
                                   model_.hasFolder() ? TarrowTextRole::primary : TarrowTextRole::secondary);
    showFrame(plugin.state(), plugin.automaticallySavesResults(), model_.feedback(), model_.isAutomationEnabled());
}

void ObsidianSettingsEditor::chooseFolder()
{
    if (isChoosingFolder_) {
        return;
    }
    // Set before the call, so that even an answer given during it would find the flag set and
    // clear it for good.
    isChoosingFolder_ = true;
    // The editor may be destroyed while the chooser is open; QPointer then turns null and the
    // answer is dropped.
    chooser_->chooseFolder(this, [editor = QPointer(this)](FolderChooser::Answer answer) {
        if (!editor) {
            return;
        }
        // Cleared for every kind of answer, cancelling and failure included, or later clicks would
        // be ignored.
        editor->isChoosingFolder_ = false;
        editor->model_.folderChosen(answer);
        editor->refresh();
    });
}
