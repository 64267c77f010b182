/*
 * Builds the four errors that end a whole preparation, each pairing a typed reason with an English
 * sentence for the user. Values placed in a sentence are made presentable first, while the reason
 * keeps them raw.
 */
#include "Services/FileContentPreparationError.h"

#include "Services/FileURLPath.h"

#include <QLocale>

FileContentPreparationError FileContentPreparationError::tooManyFiles(int maximum)
{
    return FileContentPreparationError(TooManyFiles{maximum},
                                       "Select no more than " + std::to_string(maximum) + " files at once.");
}

FileContentPreparationError FileContentPreparationError::fileTooLarge(std::string name)
{
    // The sentence is built before the name is moved into the reason; in one expression the move
    // could come first and leave the name empty.
    std::string description = shownFileName(name) + " is too large to process safely.";
    return FileContentPreparationError(FileTooLarge{std::move(name)}, std::move(description));
}

FileContentPreparationError FileContentPreparationError::selectionTooLarge(std::int64_t maximumCharacters)
{
    // Uses the application's default locale, so the same limit can read "200,000" or "200.000".
    const std::string grouped = QLocale().toString(static_cast<qlonglong>(maximumCharacters)).toStdString();
    return FileContentPreparationError(SelectionTooLarge{maximumCharacters},
                                       "The selected files contain more than " + grouped
                                           + " characters. Choose a smaller selection.");
}

FileContentPreparationError FileContentPreparationError::noReadableContent()
{
    return FileContentPreparationError(NoReadableContent{},
                                       "Orvane couldn't prepare any supported content from the selected files.");
}
