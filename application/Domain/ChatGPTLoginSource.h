#pragma once

// Where a ChatGPT sign-in was started: the onboarding's AI step or the settings'
// connection page.
enum class ChatGPTLoginSource { onboarding, settings };
