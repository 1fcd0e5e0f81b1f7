// A temporary folder of the test's own and a capture of the flight model's data-file
// reports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flight/flight_data_report.h"
#include "platform/file_io.h"

namespace flight_test {

class FlightDataFixture : public ::testing::Test {
 public:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("kov_flight_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setFlightDataReporter([this](std::string_view caption, std::string_view text) {
      reports.push_back(std::string(caption) + ": " + std::string(text));
    });
  }
  void TearDown() override {
    setFlightDataReporter({});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string write(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    EXPECT_TRUE(kov::platform::writeFileBytes(path, text, kov::platform::MakeFolders::Yes));
    return path.string();
  }
  bool reported(const std::string& part) const {
    for (const auto& r : reports)
      if (r.find(part) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path folder;
  std::vector<std::string> reports;
};

}  // namespace flight_test
