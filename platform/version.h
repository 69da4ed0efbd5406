#pragma once
// The version of ringjump and the source revision it was built from, for
// every program and record that reports them.

#include <string>

namespace ringjump {

// The release version, such as "0.1".
std::string ProgramVersion();

// The git commit the program was built from, with "-dirty" when the sources
// had uncommitted changes, or "unknown" when built outside a git checkout.
std::string SourceRevision();

}  // namespace ringjump
