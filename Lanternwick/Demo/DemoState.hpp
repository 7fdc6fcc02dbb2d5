#pragma once

// A model for the screen kit: the harness's fakes in a temporary home, on
// virtual time, filled from a fixture and left still (no loops, no scans, no
// writes outside its folder; every action is only recorded).

#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <expected>
#include <memory>
#include <string>

namespace lanternwick {

class DemoState {
 public:
  // Reads the fixture (a JSON object of model fields) and makes the model
  // at `now`; the sentence says what is wrong with the file.
  static std::expected<std::unique_ptr<DemoState>, std::string> load(const std::string& path, Date now);

  ModelHarness& harness() { return *harness_; }
  AppModel& model() { return harness_->model(); }

 private:
  std::unique_ptr<ModelHarness> harness_;
};

}  // namespace lanternwick
