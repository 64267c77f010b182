#include "TestsOfSources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace {

bool endsWithSource(std::string_view file, const std::set<std::string, std::less<>>& sources)
{
    // __FILE__ is absolute in a batch of sources, relative to the build folder otherwise.
    for (std::size_t slash = file.find('/'); slash != std::string_view::npos; slash = file.find('/', slash + 1)) {
        if (sources.contains(file.substr(slash + 1))) {
            return true;
        }
    }
    return sources.contains(file);
}

} // namespace

void selectTestsOfSources(int& argc, char** argv)
{
    constexpr std::string_view flag = "--tests-of=";
    std::string listPath;
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument.starts_with(flag)) {
            listPath = argument.substr(flag.size());
        } else {
            argv[kept++] = argv[index];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    if (listPath.empty()) {
        return;
    }
    std::ifstream list(listPath);
    if (!list) {
        std::fprintf(stderr, "cannot read the list of test sources %s\n", listPath.c_str());
        std::exit(2);
    }
    std::set<std::string, std::less<>> sources;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) {
            sources.insert(line);
        }
    }
    std::string excluded;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int suiteIndex = 0; suiteIndex < tests.total_test_suite_count(); ++suiteIndex) {
        const testing::TestSuite& suite = *tests.GetTestSuite(suiteIndex);
        for (int testIndex = 0; testIndex < suite.total_test_count(); ++testIndex) {
            const testing::TestInfo& test = *suite.GetTestInfo(testIndex);
            if (!endsWithSource(test.file(), sources)) {
                excluded += std::string(excluded.empty() ? "" : ":") + suite.name() + "." + test.name();
            }
        }
    }
    if (excluded.empty()) {
        return;
    }
    std::string filter = GTEST_FLAG_GET(filter);
    filter += (filter.find('-') == std::string::npos ? "-" : ":") + excluded;
    GTEST_FLAG_SET(filter, filter);
}
