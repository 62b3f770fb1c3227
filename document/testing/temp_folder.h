#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything inside it when the test ends.

#include <string>

#include "base/io/io_test_support.h"

namespace omb::testing {

class TempFolder : public omb::test::ScratchDir {
public:
    // The path of a name inside the folder, as text.
    std::string operator/(const std::string& name) const { return file(name); }
};

} // namespace omb::testing
