#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace ZADRIX
{

// The instrument's state until the state subsystem exists: the text last loaded
// is the state, and it is published as it is for the host's saves.
class StandInState
{
  public:
    // fromHost: the host's own restore (true) or a reset (false); both load the same way.
    bool LoadState(std::string_view text, bool fromHost);
    // The published text; any thread.
    std::string PublishedText() const;

  private:
    mutable std::mutex mMutex;
    std::string mText;
};

} // namespace ZADRIX
