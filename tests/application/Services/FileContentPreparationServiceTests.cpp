/*
 * Checks how a selection of files becomes one labelled text, which files are passed over, which
 * problems fail the whole selection, and what cancelling does. The fixture writes real files into
 * a temporary folder and drives the service's coroutine to its end with runTask, so results and
 * exceptions reach a test as from a plain call. Images go to a scripted fake in place of an AI
 * provider. Several tests name a missing file as a tripwire: reading it would raise a file-system
 * error instead of the expected one.
 */
#include "Services/FileContentPreparationService.h"

#include "AI/ImagePreparationError.h"
#include "RunTask.h"
#include "Services/FileContentPreparationError.h"
#include "Services/ImagePayloadPreparationError.h"
#include "Services/RTFReadingError.h"
#include "Support/CancellationError.h"
#include "Support/FileSystemError.h"
#include "Support/Wakeup.h"
#include "TemporaryFolder.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace {

// A 1×1 PNG.
const std::string
    pngBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\nIDATx\x9c"
             "c\0\x01\0\0\x05\0\x01\r\n-\xb4\0\0\0\0IEND\xae\x42\x60\x82",
             67);

// Answers in the order scripted ("A picture." once the script runs out), records every
// request, and can hold an answer until released or cancelled.
class FakeImagePreparer : public ImagePreparing {
public:
    std::deque<std::variant<std::string, std::exception_ptr>> answers;
    std::vector<ImagePreparationRequest> requests;
    std::function<void(const CancellationToken&)> onRequest;
    bool holdsAnswers = false;

    // True from the moment a held request creates its Wakeup until that Wakeup finishes; false
    // while held_ is still null.
    bool isHolding() const { return held_ && !held_->isFinished(); }

    QCoro::Task<std::string> prepare(ImagePreparationRequest request, CancellationToken token) override
    {
        requests.push_back(std::move(request));
        if (onRequest) {
            onRequest(token);
        }
        if (holdsAnswers) {
            // The callback copies the shared pointer, so it cancels this Wakeup even if held_ is
            // later replaced. The registration is a local of the coroutine and so lasts across the
            // suspension.
            held_ = Wakeup::make();
            auto registration = token.onCancel([held = held_] { held->cancel(); });
            co_await held_->wait();
        }
        // Comes before the script is read, so a cancelled request throws and leaves its answer in
        // the queue.
        token.throwIfCancelled();
        if (answers.empty()) {
            co_return std::string("A picture.");
        }
        // Taken off the queue before a scripted error is thrown, so that the next request does not
        // meet the same failure again.
        auto answer = std::move(answers.front());
        answers.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&answer)) {
            std::rethrow_exception(*error);
        }
        co_return std::get<std::string>(std::move(answer));
    }

private:
    std::shared_ptr<Wakeup> held_;
};

// Writes each code unit as two bytes, without a byte-order mark. U+1F600 is the two units D83D
// DE00, which gives 3D D8 00 DE in little-endian order.
std::string utf16(std::u16string_view text, bool littleEndian)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t index = 0; index < count; ++index) {
        text += piece;
    }
    return text;
}

class FileContentPreparationTest : public testing::Test {
protected:
    std::string url(std::string_view name) const
    {
        return QUrl::fromLocalFile(QString::fromStdString((folder_ / name).string())).toString().toStdString();
    }

    std::string file(std::string_view name, std::string_view bytes) const
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are
        // written out before the URL is returned. Opening truncates, so loops that reuse a name
        // such as a.txt replace the old contents.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return url(name);
    }

    PreparedContent prepare(std::vector<std::string> urls, CancellationToken token = {})
    {
        return runTask(service_.prepareFiles(std::move(urls), metadata_, token));
    }

    // Gives nullopt when the preparation succeeds, which compares unequal to the expected error.
    // An exception of another type is not caught here and fails the test.
    template <typename Error>
    std::optional<Error> failure(std::vector<std::string> urls, CancellationToken token = {})
    {
        try {
            prepare(std::move(urls), token);
        } catch (const Error& error) {
            return error;
        }
        return std::nullopt;
    }

    TemporaryFolder folder_;
    FakeImagePreparer preparer_;
    // Allows 12 files, 20 MiB (20 × 1,048,576 bytes) a text file and 200,000 characters in all.
    // The service works with preparer_ itself, which tests script after this point, so preparer_
    // must be declared first: members are destroyed in reverse order.
    FileContentPreparationService service_{12, 20'971'520, 200'000, preparer_, ImagePayloadPreprocessor::standard()};
    OrvaneGenerationMetadata metadata_{.providerIdentifier = "openRouter", .modelIdentifier = "vision-model"};
};

} // namespace

TEST(FileContentPreparationErrorTest, DescribesEachFailure)
{
    // The default locale is global to the process, so it is kept here and put back at the end;
    // otherwise later tests would run with German grouping.
    const QLocale previous;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::vector<std::pair<FileContentPreparationError, std::string>> cases{
        {FileContentPreparationError::tooManyFiles(12), "Select no more than 12 files at once."},
        {FileContentPreparationError::tooManyFiles(1500), "Select no more than 1500 files at once."},
        {FileContentPreparationError::fileTooLarge("big.txt"), "big.txt is too large to process safely."},
        {FileContentPreparationError::noReadableContent(),
         "Orvane couldn't prepare any supported content from the selected files."},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.description(), description);
    }
    // The character limit is grouped by the default locale in force, whereas the file limit above
    // stays ungrouped (1500).
    for (const auto& [locale, grouped] : std::vector<std::pair<QLocale, std::string>>{
             {english, "200,000"}, {QLocale(QLocale::German, QLocale::Germany), "200.000"}}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(FileContentPreparationError::selectionTooLarge(200'000).description(),
                  "The selected files contain more than " + grouped + " characters. Choose a smaller selection.");
    }
    QLocale::setDefault(previous);
}

// None of the 13 files exists, so getting tooManyFiles rather than a file-system error shows that
// the count is tested first. Twelve files are still allowed.
TEST_F(FileContentPreparationTest, LimitsTheNumberOfFilesBeforeTouchingAny)
{
    std::vector<std::string> missing;
    for (int index = 0; index < 13; ++index) {
        missing.push_back(url("missing-" + std::to_string(index) + ".txt"));
    }
    EXPECT_EQ(failure<FileContentPreparationError>(missing), FileContentPreparationError::tooManyFiles(12));
    EXPECT_EQ(failure<FileContentPreparationError>({}), FileContentPreparationError::noReadableContent());

    std::vector<std::string> twelve;
    for (int index = 0; index < 12; ++index) {
        twelve.push_back(file("note-" + std::to_string(index) + ".txt", "note"));
    }
    const PreparedContent prepared = prepare(twelve);
    EXPECT_TRUE(prepared.text.starts_with("--- File: note-0.txt ---\n\nnote\n\n--- File: note-1.txt ---"));
    EXPECT_TRUE(prepared.text.ends_with("--- File: note-11.txt ---\n\nnote"));
}

TEST_F(FileContentPreparationTest, OpensFilesByTheBytesOfTheirNames)
{
    // A Latin-1 name, as an older archive or a Windows share leaves it.
    const std::string latin1Name = "caf\xe9.txt";
    std::ofstream(folder_ / latin1Name, std::ios::binary) << "Menu du jour";
    const std::string latin1URL =
        "file://" + QByteArray::fromStdString((folder_ / latin1Name).string()).toPercentEncoding("/").toStdString();
    // Guards the test's own setup: the byte E9 must arrive as %E9. A lone E9 is not valid UTF-8,
    // so the label shows U+FFFD in its place, while the file must still be opened by its true
    // name.
    ASSERT_TRUE(latin1URL.ends_with("/caf%E9.txt"));

    const PreparedContent prepared = prepare({latin1URL, file("readable.txt", "Hello")});

    EXPECT_EQ(prepared.text, "--- File: caf\uFFFD.txt ---\n\nMenu du jour\n\n--- File: readable.txt ---\n\nHello");
    EXPECT_TRUE(prepared.skippedFileNames.empty());
}

TEST_F(FileContentPreparationTest, TakesOnlyAbsoluteLocalPathsAsFiles)
{
    const PreparedContent prepared = prepare(
        {"file:notes.txt", "file://", "file://server" + url("readable.txt").substr(7), file("readable.txt", "Hello")});
    EXPECT_EQ(prepared.text, "--- File: readable.txt ---\n\nHello");
    EXPECT_EQ(prepared.skippedFileNames, (std::vector<std::string>{"notes.txt", "", "readable.txt"}));
}

TEST_F(FileContentPreparationTest, LabelsAndJoinsTheTrimmedTexts)
{
    const PreparedContent prepared = prepare({file("a.txt", "x"), file("b.md", "\n  y \t\n")});
    EXPECT_EQ(prepared, (PreparedContent{.text = "--- File: a.txt ---\n\nx\n\n--- File: b.md ---\n\ny",
                                         .skippedFileNames = {},
                                         .contentType = CopiedContentType::text}));
}

TEST_F(FileContentPreparationTest, ReadsTextFilesUpToTheByteLimit)
{
    const std::vector<std::pair<std::size_t, bool>> cases{{20'971'520, true}, {20'971'521, false}};
    for (const auto& [size, accepted] : cases) {
        SCOPED_TRACE(size);
        // Mostly spaces, so that the text stays far below the character limit.
        const std::string big = file("big.txt", "x" + std::string(size - 1, ' '));
        if (accepted) {
            EXPECT_EQ(prepare({big}).text, "--- File: big.txt ---\n\nx");
        } else {
            // A text file one byte over the limit is not skipped: it fails the whole selection,
            // although first.txt before it is usable.
            EXPECT_EQ(failure<FileContentPreparationError>({file("first.txt", "first"), big}),
                      FileContentPreparationError::fileTooLarge("big.txt"));
        }
    }
}

TEST_F(FileContentPreparationTest, CountsUserPerceivedCharactersUpToTheLimit)
{
    // "e" with a combining acute accent: one character of three bytes.
    const std::string accented = repeated("e\u0301", 150'000);
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;
        bool accepted;
    };
    // The accented text has 300,000 code points but counts as 150,000 characters, so 50,000 more
    // reach the limit exactly; the four whitespace characters around them are trimmed and not
    // counted. An e with 100,000 accents adds one to 199,990, while eleven long characters make
    // 200,001. In the last case 199,999 plus 2 gives 200,001 as well, with a PDF, which the
    // service skips, in between.
    const std::vector<Case> cases{
        {"exactly the limit", {{"a.txt", accented}, {"b.txt", "\n " + std::string(50'000, 'b') + " \n"}}, true},
        {"one more", {{"a.txt", accented}, {"b.txt", std::string(50'001, 'b')}}, false},
        {"one file over the limit", {{"a.txt", std::string(200'001, 'b')}}, false},
        {"a file far over the limit", {{"a.txt", std::string(1'000'000, 'b')}}, false},
        // Characters of many code points each.
        {"a long character within the limit",
         {{"a.txt", std::string(199'990, 'b')}, {"b.txt", "e" + repeated("\u0301", 100'000)}},
         true},
        {"long characters over the limit",
         {{"a.txt", std::string(199'990, 'b')}, {"b.txt", repeated("e" + repeated("\u0301", 10'000), 11)}},
         false},
        {"the last file overflows",
         {{"a.txt", std::string(199'999, 'b')}, {"c.pdf", "%PDF-1.4\n"}, {"d.txt", "dd"}},
         false},
    };
    for (const auto& [label, files, accepted] : cases) {
        SCOPED_TRACE(label);
        std::vector<std::string> urls;
        for (const auto& [name, text] : files) {
            urls.push_back(file(name, text));
        }
        if (accepted) {
            EXPECT_NO_THROW(prepare(urls));
        } else {
            EXPECT_EQ(failure<FileContentPreparationError>(urls),
                      FileContentPreparationError::selectionTooLarge(200'000));
        }
    }
}

// One usable file is enough: the eight others are passed over and named in selection order, by the
// last part of their URL.
TEST_F(FileContentPreparationTest, SkipsFilesItCannotUseAndNamesThem)
{
    std::filesystem::create_directory(folder_ / "Folder");
    // Opening a pipe for reading normally blocks while it has no writer, so the test would hang if
    // the service opened it like a regular file.
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    const std::vector<std::string> urls{
        url("Folder") + "/",
        file("manual.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"),
        file("notes.txt", "Notes"),
        url("pipe"),
        file("blob", std::string("\x01\x02\x03\xff\x00\x10", 6)),
        file("blank.txt", " \n\t\r\n "),
        file("broken.png", "not a picture"),
        file("minutes.gif", "Dear all,\nthe minutes of Tuesday's meeting are attached. Best regards, Anna\n"),
        "https://example.com/remote.txt",
    };
    const PreparedContent prepared = prepare(urls);
    EXPECT_EQ(prepared.text, "--- File: notes.txt ---\n\nNotes");
    EXPECT_EQ(prepared.skippedFileNames, (std::vector<std::string>{"Folder", "manual.pdf", "pipe", "blob", "blank.txt",
                                                                   "broken.png", "minutes.gif", "remote.txt"}));
    // The two files with image names but no image bytes are turned away before the AI is asked.
    EXPECT_TRUE(preparer_.requests.empty());

    // The folder, the PDF and the blank text: selected alone, each leaves nothing to return, and
    // skipping turns into an error.
    for (const auto& alone : {urls[0], urls[1], urls[5]}) {
        SCOPED_TRACE(alone);
        EXPECT_EQ(failure<FileContentPreparationError>({alone}), FileContentPreparationError::noReadableContent());
    }
}

// A byte-order mark settles the encoding and does not appear in the text; UTF-16 is also
// recognised without one, in both byte orders. The Latin-1 text has ten bytes, so an even length
// alone must not be taken for UTF-16. A name without an extension is read the same way.
TEST_F(FileContentPreparationTest, DecodesTextFilesByTheirBytes)
{
    const std::u16string sample = u"Grüße, 😀 and more";
    const std::string decoded = "Grüße, 😀 and more";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases{
        {"utf8.txt", "Zażółć gęślą jaźń", "Zażółć gęślą jaźń"},
        {"utf8-mark.txt", "\xEF\xBB\xBFHello", "Hello"},
        {"utf16le-mark.txt", "\xFF\xFE" + utf16(sample, true), decoded},
        {"utf16be-mark.txt", "\xFE\xFF" + utf16(sample, false), decoded},
        {"utf16le.txt", utf16(sample, true), decoded},
        {"utf16be.txt", utf16(sample, false), decoded},
        // Even in length and not UTF-8: still Latin-1, not UTF-16.
        {"latin1.txt", "Caf\xe9 cr\xe8me", "Café crème"},
        {"latin1", "Caf\xe9 cr\xe8me", "Café crème"},
        {"notes.md", "# Title", "# Title"},
        {"data.json", "{\"a\": 1}", "{\"a\": 1}"},
        {"letter.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\pard Hello {\\b world}.\\par}",
         "Hello world."},
    };
    for (const auto& [name, bytes, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(prepare({file(name, bytes)}).text, "--- File: " + std::string(name) + " ---\n\n" + text);
    }
}

// Unlike files of an unsupported kind, a missing or malformed file fails the whole preparation,
// even when a usable file comes before it.
TEST_F(FileContentPreparationTest, FailsOnFilesThatCannotBeRead)
{
    try {
        prepare({file("a.txt", "a"), url("missing.txt")});
        ADD_FAILURE() << "prepared";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_NE(error.description().find("missing.txt"), std::string::npos);
    }
    try {
        prepare({file("plain.rtf", "{\\rtf1 fine}"), file("fake.rtf", "not rich text at all")});
        ADD_FAILURE() << "prepared";
    } catch (const RTFReadingError& error) {
        EXPECT_EQ(error.description(), "The file is not a valid RTF document.");
    }
}

TEST_F(FileContentPreparationTest, DescribesImageFilesThroughTheAI)
{
    const std::string a = file("a.png", pngBytes);
    const std::string b = file("b.png", pngBytes);
    preparer_.answers = {std::string(" A chart \n"), std::string("A photo")};
    EXPECT_EQ(prepare({a, b}),
              (PreparedContent{.text = "--- Image: a.png (AI-prepared source representation) ---\n\nA chart\n\n"
                                       "--- Image: b.png (AI-prepared source representation) ---\n\nA photo",
                               .skippedFileNames = {},
                               .contentType = CopiedContentType::image}));
    ASSERT_EQ(preparer_.requests.size(), 2U);
    // The small PNG needs no scaling, so the request must carry its bytes unchanged.
    const std::string dataURL = "data:image/png;base64," + QByteArray::fromStdString(pngBytes).toBase64().toStdString();
    EXPECT_EQ(preparer_.requests[0],
              (ImagePreparationRequest{.imageDataURL = dataURL, .generationMetadata = metadata_}));

    // One text file makes the whole result text. The script has run out by now, so the fake gives
    // its default answer.
    EXPECT_EQ(prepare({a, file("c.txt", "text")}).contentType, CopiedContentType::text);
}

TEST_F(FileContentPreparationTest, FailsWhenTheAIGivesNothingUsable)
{
    const std::string image = file("a.png", pngBytes);
    const std::string text = file("c.txt", "text");

    // An answer of whitespace alone is empty once trimmed, and the readable text beside it does
    // not save the selection.
    preparer_.answers = {std::string(" \n\t")};
    EXPECT_EQ(failure<ImagePreparationError>({image, text}), ImagePreparationError::emptyResponse());

    preparer_.answers = {std::make_exception_ptr(DescribedError("The provider is unavailable."))};
    const auto providerError = failure<DescribedError>({image, text});
    ASSERT_TRUE(providerError);
    EXPECT_EQ(providerError->description(), "The provider is unavailable.");
}

TEST_F(FileContentPreparationTest, BoundsImagesByThePreprocessorInput)
{
    // The preprocessor takes at most 100 bytes here, while the service still allows files of 20
    // MiB. The PNG's 67 bytes and 34 zeros make 101, one too many, and the error names the file.
    FileContentPreparationService service(12, 20'971'520, 200'000, preparer_,
                                          ImagePayloadPreprocessor(100, 8'388'608, 1568, 0.85));
    const std::string big = file("big.png", pngBytes + std::string(34, '\0'));
    try {
        runTask(service.prepareFiles({big}, metadata_, {}));
        ADD_FAILURE() << "prepared";
    } catch (const FileContentPreparationError& error) {
        EXPECT_EQ(error, FileContentPreparationError::fileTooLarge("big.png"));
    }

    // Copied image data is never skipped: its errors fail the preparation.
    for (const auto& [bytes, expected] : std::vector<std::pair<std::string, ImagePayloadPreparationError>>{
             {std::string(101, 'x'), ImagePayloadPreparationError::inputTooLarge(100)},
             {"not a picture", ImagePayloadPreparationError::invalidImage()}}) {
        try {
            runTask(service.prepareImageText(bytes, "image/png", metadata_, {}));
            ADD_FAILURE() << "prepared";
        } catch (const ImagePayloadPreparationError& error) {
            EXPECT_EQ(error, expected);
        }
    }
    EXPECT_EQ(runTask(service.prepareImageText(pngBytes, "image/png", metadata_, {})), "A picture.");
}

TEST_F(FileContentPreparationTest, CancelledBeforeStartingTouchesNoFile)
{
    CancellationToken token;
    token.cancel();
    // A CancellationError, and not the file-system error of the missing file, shows that the token
    // is looked at first.
    EXPECT_THROW(prepare({url("missing.txt")}, token), CancellationError);
}

TEST_F(FileContentPreparationTest, CancellingWhileAFileIsReadDropsItAndStartsNoOther)
{
    const CancellationToken token;
    // Cancels once the second image is described, while the third file is with the worker.
    preparer_.onRequest = [this](const CancellationToken& requestToken) {
        // The fake records a request before it calls this, so a size of 2 means the second image.
        // The cancel is queued rather than called here, because the fake checks the token right
        // after the callback and would itself throw, leaving the third file unstarted.
        if (preparer_.requests.size() == 2) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [requestToken] { requestToken.cancel(); }, Qt::QueuedConnection);
        }
    };
    // Reading the missing file would fail with a file-system error instead.
    EXPECT_THROW(
        prepare({file("a.png", pngBytes), file("b.png", pngBytes), file("c.txt", "text"), url("missing.txt")}, token),
        CancellationError);
    EXPECT_EQ(preparer_.requests.size(), 2U);
}

TEST_F(FileContentPreparationTest, CancellingWhileTheAIAnswersStartsNoOtherFile)
{
    const CancellationToken token;
    preparer_.holdsAnswers = true;
    // Started directly and not through prepare(), because the test must act while the task is
    // suspended in the fake.
    auto preparation = service_.prepareFiles({file("a.png", pngBytes), url("missing.txt")}, metadata_, token);
    // Turns the event loop until the request is held; each pass sleeps until there is an event, so
    // the wait does not spin.
    while (!preparer_.isHolding()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Copies of a token share their state, so this reaches the fake's onCancel callback, which
    // ends the wait.
    token.cancel();
    EXPECT_THROW(runTask(std::move(preparation)), CancellationError);
}
