#include "wavetable/wave_table.h"

#include "foundation/clipboard.h"

#include <exception>

namespace ZADRIX
{

void WaveTable::WaveTableToClipBoard() const
{
    try
    {
        CopyTempFileToClipBoard(WaveTableToString(), ".zdxwt");
    }
    catch (const std::exception&)
    {
        // No private temporary folder: there is nothing to put on the clipboard.
    }
}

bool WaveTable::ClipBoardHasWaveTable()
{
    return FileHoldsWaveTable(GetClipBoardPath());
}

void WaveTable::ClipBoardToWaveTable(const PasteCheck& check)
{
    const std::string path = GetClipBoardPath();
    if (FileHoldsWaveTable(path)) FileToWaveTable(path, check);
}

void WaveTable::Wave::WaveToClipBoard() const
{
    try
    {
        CopyTempFileToClipBoard(WaveToString(true), ".zdxwave");
    }
    catch (const std::exception&)
    {
    }
}

bool WaveTable::Wave::ClipBoardHasWave()
{
    return FileHoldsWave(GetClipBoardPath());
}

} // namespace ZADRIX
