#include "wavetable/wave_table.h"

#include "foundation/clipboard.h"

#include <exception>

namespace ZADRIX
{
namespace
{
// The copied text and the samples it names that fit beside it in a clipboard file.
std::string WithCarriedSamples(std::string text, SampleLibrary* library)
{
    if (library && text.size() < kMaxClipboardFileBytes)
        text += CarriedSamplesElement(*library, text, kMaxClipboardFileBytes - text.size());
    return text;
}
} // namespace

void WaveTable::WaveTableToClipBoard() const
{
    try
    {
        CopyTempFileToClipBoard(WithCarriedSamples(WaveTableToString(), Library), ".zdxwt");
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
        CopyTempFileToClipBoard(WithCarriedSamples(WaveToString(true), Library), ".zdxwave");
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
