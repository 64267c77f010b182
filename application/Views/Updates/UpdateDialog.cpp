#include "Views/Updates/UpdateDialog.h"

#include "Ports/AppUpdate.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

UpdateDialog::UpdateDialog(QWidget* parent)
    : QDialog(parent), heading_(plainLabel(this)), detail_(plainLabel(this)), notes_(new QPlainTextEdit(this)),
      progress_(new QProgressBar(this)), buttons_(new QDialogButtonBox(this))
{
    setWindowTitle("Orvane Update");
    setFixedWidth(460);
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
    heading_->setFont(headingFont);
    notes_->setReadOnly(true);
    notes_->setMinimumHeight(140);
    progress_->setTextVisible(false);

    download_ = buttons_->addButton("Download", QDialogButtonBox::AcceptRole);
    later_ = buttons_->addButton("Later", QDialogButtonBox::RejectRole);
    done_ = buttons_->addButton(QDialogButtonBox::Ok);
    connect(download_, &QPushButton::clicked, this, [this] {
        if (auto download = std::exchange(startDownload_, {})) {
            present(Stage::downloading, heading_->text(), "Downloading…");
            progress_->setRange(0, 0);
            download();
        }
    });
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(detail_);
    layout->addWidget(notes_);
    layout->addWidget(progress_);
    layout->addWidget(buttons_);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::present(Stage stage, const QString& heading, const QString& detail)
{
    stage_ = stage;
    heading_->setText(heading);
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
    notes_->setVisible(stage == Stage::available);
    progress_->setVisible(stage == Stage::downloading);
    download_->setVisible(stage == Stage::available);
    later_->setVisible(stage == Stage::available || stage == Stage::downloading);
    done_->setVisible(stage != Stage::available && stage != Stage::downloading);
    (stage == Stage::available ? download_ : (later_->isVisible() ? later_ : done_))->setDefault(true);
    // Wrapped labels need their height for the dialog's width, which adjustSize() misses.
    layout()->activate();
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                 : layout()->totalSizeHint().height());
    if (!isVisible()) {
        show();
    }
    raise();
    activateWindow();
}

void UpdateDialog::showUpdateFound(const AppUpdate& update, std::function<void()> download)
{
    startDownload_ = std::move(download);
    notes_->setPlainText(fromUtf8(update.summary));
    const std::string heading = "Orvane " + update.version + " is available.";
    // The feed's default title says no more than the heading.
    const bool titleAddsNothing = update.title == "Orvane " + update.version;
    present(Stage::available, fromUtf8(heading), titleAddsNothing ? QString() : fromUtf8(update.title));
}

void UpdateDialog::showDownloadProgress(std::int64_t receivedBytes, std::int64_t expectedBytes)
{
    if (stage_ != Stage::downloading || expectedBytes <= 0) {
        return;
    }
    progress_->setRange(0, 1000);
    progress_->setValue(static_cast<int>(receivedBytes * 1000 / expectedBytes));
    const QLocale locale;
    detail_->setText(QString("Downloading… %1 of %2")
                         .arg(locale.formattedDataSize(receivedBytes), locale.formattedDataSize(expectedBytes)));
}

void UpdateDialog::showDownloadVerified(const std::filesystem::path& file)
{
    const QString name = QString::fromStdString(file.filename().string());
    present(Stage::verified, "The update is downloaded and verified.",
            "“" + name + "” is in your Downloads folder. Install it with your package tools when you are ready.");
}

void UpdateDialog::showUpToDate()
{
    present(Stage::latest, "You’re using the latest version of Orvane.", {});
}

void UpdateDialog::showFailure(const std::string& message)
{
    startDownload_ = {};
    present(Stage::failed, fromUtf8(message), {});
}
