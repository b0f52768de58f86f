// Every seed of the fuzz corpus and every input that once broke a reader
// goes through the same checks the fuzz targets run.
#include "fuzz/checks/FuzzChecks.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsOf(const std::string& target) {
    std::vector<fs::path> files;
    for (const fs::path& folder : {fs::path(SB_SOURCE_DIR) / "fuzz" / "corpus" / target,
                                   fs::path(SB_SOURCE_DIR) / "tests" / "reliability" / "regressions" / target}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FuzzInputs : public ::testing::TestWithParam<FuzzChecks::Target> {};

TEST_P(FuzzInputs, EverySavedInputKeepsItsReadersPromises) {
    const FuzzChecks::Target& target = GetParam();
    const std::vector<fs::path> files = InputsOf(target.name);
    ASSERT_FALSE(files.empty()) << "no seeds for " << target.name;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(target.check(ReadBytes(file)), "");
    }
}

// Inputs that are no file at all: empty, one byte, a lone bracket, bytes that are not UTF-8.
TEST_P(FuzzInputs, DegenerateInputsKeepTheReadersPromises) {
    const FuzzChecks::Target& target = GetParam();
    const std::string inputs[] = {
        "", "{", "[", "\"", std::string(1, '\0'), "\xff\xfe\xfd", "{}", "[]", "null", std::string(4096, '[')};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input.substr(0, 16)));
        EXPECT_EQ(target.check(input), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzInputs,
                         ::testing::ValuesIn(FuzzChecks::Targets().begin(), FuzzChecks::Targets().end()),
                         [](const ::testing::TestParamInfo<FuzzChecks::Target>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
