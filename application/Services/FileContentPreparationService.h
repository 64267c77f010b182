#pragma once

#include "AI/ImagePreparing.h"
#include "Domain/PreparedContent.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "Services/ImagePayloadPreprocessor.h"
#include "Support/CancellationToken.h"
#include "Support/SerialWorker.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Turns copied files into one labelled source text, and copied image data into text
// through the image preparer. Text files are read and decoded here, RTF reduced to its
// plain text, images bounded and re-encoded and described by the AI. Files that cannot
// be read are skipped and named. Blocking work runs on a background thread, one piece
// at a time; every await stops with CancellationError once `token` is cancelled, and a
// result that arrives after that is dropped. Main thread only.
class FileContentPreparationService {
public:
    // The image preparer must outlive the service.
    FileContentPreparationService(int maximumFileCount, std::int64_t maximumTextFileBytes,
                                  std::int64_t maximumTotalCharacters, ImagePreparing& imagePreparer,
                                  ImagePayloadPreprocessor imagePreprocessor);

    int maximumFileCount() const { return maximumFileCount_; }
    std::int64_t maximumTextFileBytes() const { return maximumTextFileBytes_; }
    std::int64_t maximumTotalCharacters() const { return maximumTotalCharacters_; }
    const ImagePayloadPreprocessor& imagePreprocessor() const { return imagePreprocessor_; }

    // `fileURLs` are "file://" URLs. Fails with FileContentPreparationError, an error of
    // the file system (FileSystemError) or of the image preparer, or CancellationError.
    QCoro::Task<PreparedContent> prepareFiles(std::vector<std::string> fileURLs,
                                              OrvaneGenerationMetadata generationMetadata, CancellationToken token);

    // The AI's text for one image (trimmed, never empty). Fails with
    // ImagePayloadPreparationError, ImagePreparationError::emptyResponse, the image
    // preparer's errors, or CancellationError.
    QCoro::Task<std::string> prepareImageText(std::string bytes, std::string typeIdentifier,
                                              OrvaneGenerationMetadata generationMetadata, CancellationToken token);

    // Waits for the blocking work already handed in: a file read or an image decode under way
    // runs to its end (work queued behind it stops at once once its token is cancelled).
    void waitForBlockingWork() { worker_->waitForDone(); }

private:
    int maximumFileCount_;
    std::int64_t maximumTextFileBytes_;
    std::int64_t maximumTotalCharacters_;
    ImagePreparing& imagePreparer_;
    ImagePayloadPreprocessor imagePreprocessor_;
    // Shared with work that may finish after the service is gone.
    std::shared_ptr<SerialWorker> worker_ = std::make_shared<SerialWorker>();
};
