#pragma once

// Several modules' unit tests share one program; each module's CTest entry runs only its own.
// `--tests-of=<file>` names a list of test sources, one a line, relative to tests/: of the
// tests linked in, those defined in other files are left out (added to GoogleTest's negative
// filter, so a --gtest_filter given as well still applies). Call after testing::InitGoogleTest;
// removes the flag from the arguments. Exits with a message when the list cannot be read.
void selectTestsOfSources(int& argc, char** argv);
