// contract_main.cpp - loads the implementation's library through the
// programs' own loader before the first test.
#include <cstdlib>

#include "contract_support.h"

namespace vexo_contract {

void loadOnce() {
  static const bool loaded = [] {
    implementation().setUpProcess();
    std::string error;
    if (!vexo::loadCameraLibrary(implementation().libraryPath(), &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }();
  ASSERT_TRUE(loaded) << "cannot load the " << implementation().name() << " library";
}

}  // namespace vexo_contract
