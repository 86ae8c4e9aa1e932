/*
 * Turns a draw adjuster's five settings into tagged storage text and reads them back from a stored
 * item, using the same five tag names in both directions.
 */
#include "devices/chain/adjuster_state.h"

#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

std::string AdjusterState::DrawAdjusterToString(int isOnOverride) const
{
    // An override of -1 keeps the member's value; otherwise any positive value writes on, so 2
    // writes true and 0 writes false.
    const bool on = isOnOverride == -1 ? IsOn : isOnOverride > 0;
    return MakeStorageString("ModeA", NumToString(ModeA)) +
           MakeStorageString("OnWeight", NumToString(OnWeight)) +
           MakeStorageString("OffWeight", NumToString(OffWeight)) +
           MakeStorageString("IsOn", NumToString(on)) + MakeStorageString("OnLocked", NumToString(OnLocked));
}

void AdjusterState::StringToDrawAdjuster(const StorageProcessor::StorageItem& item, const std::string& text)
{
    ReadStoredFlag(item, text, "ModeA", ModeA);
    ReadStoredFloat(item, text, "OnWeight", OnWeight);
    ReadStoredFloat(item, text, "OffWeight", OffWeight);
    ReadStoredFlag(item, text, "IsOn", IsOn);
    ReadStoredFlag(item, text, "OnLocked", OnLocked);
}

} // namespace ZADRIX
