/*
 * Stores the last loaded state text under a mutex, so any thread can copy it while another loads.
 */
#include "plugin/engine/stand_in_state.h"

namespace ZADRIX
{

bool StandInState::LoadState(std::string_view text, bool)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mText = text;
    return true;
}

std::string StandInState::PublishedText() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mText;
}

} // namespace ZADRIX
