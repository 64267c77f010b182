#pragma once

// Why update checks are off for this build.
enum class UpdateConfigurationIssue {
    // The build names no feed: updates come with the system's package updates.
    noFeed,
    invalidFeed,
    missingPublicKey,
};
