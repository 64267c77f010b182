/*
 * Ties each reason a folder cannot be used to one fixed sentence: the factory functions pick a
 * Kind, and the constructor hands its text to DescribedError.
 */
#pragma once

#include "Support/DescribedError.h"

// What stops a save to the Obsidian folder before the note is written.
class ObsidianPluginError : public DescribedError {
public:
    enum class Kind { notConfigured, folderUnavailable, accessDenied };

    explicit ObsidianPluginError(Kind kind) : DescribedError(descriptionOf(kind)), kind_(kind) {}

    static ObsidianPluginError notConfigured() { return ObsidianPluginError(Kind::notConfigured); }
    static ObsidianPluginError folderUnavailable() { return ObsidianPluginError(Kind::folderUnavailable); }
    static ObsidianPluginError accessDenied() { return ObsidianPluginError(Kind::accessDenied); }

    Kind kind() const { return kind_; }
    bool operator==(const ObsidianPluginError& other) const { return kind_ == other.kind_; }

private:
    // Static because the constructor calls it while the base is being built, before kind_ has a
    // value.
    static const char* descriptionOf(Kind kind)
    {
        switch (kind) {
        case Kind::notConfigured: return "Choose an Obsidian folder in Settings first.";
        case Kind::folderUnavailable: return "The configured Obsidian folder is no longer available.";
        case Kind::accessDenied: return "Orvane could not access the configured Obsidian folder.";
        }
        // Reached only by a value outside the enumerators; with no default case, compilers can
        // warn when a new Kind lacks its text.
        return "";
    }

    Kind kind_;
};
