#pragma once

#include "Ports/SoftwareUpdateUserDriver.h"

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The updater's window for checks the person asked for: the offered update with its
// notes ("Download", "Later"), the download's progress, the verified file, a failure,
// or that this is the latest version. Outside text is shown as plain text only.
class UpdateDialog final : public QDialog, public SoftwareUpdateUserDriver {
    Q_OBJECT

public:
    enum class Stage { available, downloading, verified, failed, latest };

    explicit UpdateDialog(QWidget* parent = nullptr);
    ~UpdateDialog() override;

    Stage stage() const { return stage_; }

    void showUpdateFound(const AppUpdate& update, std::function<void()> download) override;
    void showDownloadProgress(std::int64_t receivedBytes, std::int64_t expectedBytes) override;
    void showDownloadVerified(const std::filesystem::path& file) override;
    void showUpToDate() override;
    void showFailure(const std::string& message) override;

private:
    void present(Stage stage, const QString& heading, const QString& detail);

    Stage stage_ = Stage::latest;
    QLabel* heading_;
    QLabel* detail_;
    QPlainTextEdit* notes_;
    QProgressBar* progress_;
    QDialogButtonBox* buttons_;
    QPushButton* download_;
    QPushButton* later_;
    QPushButton* done_;
    std::function<void()> startDownload_;
};
