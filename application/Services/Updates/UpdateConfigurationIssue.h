#pragma once

// Why update checks are off for this build.
enum class UpdateConfigurationIssue {
    invalidFeed,
    missingPublicKey,
};
