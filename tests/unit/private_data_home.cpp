// The unit tests run with a data folder of their own: Write Savegame keeps
// safety copies in the user's data folder, and no test may write into the
// folder of the user who runs them.
#include <gtest/gtest.h>

#include <memory>

#include "support/scratch_dir.h"
#include "support/test_system.h"

namespace {

class PrivateDataHome : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<ScratchDir>();
    setVariable(DATA_HOME_VARIABLE, dir_->dir());
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<ScratchDir> dir_;
};

::testing::Environment* const g_dataHome = ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

}  // namespace
