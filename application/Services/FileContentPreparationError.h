/*
 * Defines an error that carries a machine-readable reason beside its sentence. Callers test the
 * reason variant, and the static functions are the way to create one, which keeps reason and
 * sentence in step.
 */
#pragma once

#include "Support/DescribedError.h"

#include <cstdint>
#include <string>
#include <variant>

// Why copied files cannot become source text as a whole.
class FileContentPreparationError : public DescribedError {
public:
    struct TooManyFiles {
        // The limit, not the number chosen: a selection of exactly this many files is accepted.
        int maximum;
        bool operator==(const TooManyFiles&) const = default;
    };
    struct FileTooLarge {
        // Kept as given; only the description replaces control and reordering characters.
        std::string name;
        bool operator==(const FileTooLarge&) const = default;
    };
    struct SelectionTooLarge {
        std::int64_t maximumCharacters;
        bool operator==(const SelectionTooLarge&) const = default;
    };
    struct NoReadableContent {
        bool operator==(const NoReadableContent&) const = default;
    };
    using Reason = std::variant<TooManyFiles, FileTooLarge, SelectionTooLarge, NoReadableContent>;

    static FileContentPreparationError tooManyFiles(int maximum);
    static FileContentPreparationError fileTooLarge(std::string name);
    // The maximum is written with the locale's digit grouping ("200,000" in English).
    static FileContentPreparationError selectionTooLarge(std::int64_t maximumCharacters);
    static FileContentPreparationError noReadableContent();

    const Reason& reason() const { return reason_; }
    // Compares reasons alone, so two errors with the same limit are equal even if their sentences
    // were grouped under different locales.
    bool operator==(const FileContentPreparationError& other) const { return reason_ == other.reason_; }

private:
    FileContentPreparationError(Reason reason, std::string description)
        : DescribedError(std::move(description)), reason_(std::move(reason))
    {
    }

    Reason reason_;
};
