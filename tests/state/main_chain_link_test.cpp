// The state's view of the main chain with real oscillators: their pitch curves name the stored root
// note, and a stored global phase start becomes each oscillator's own.

#include <gtest/gtest.h>

#include "devices/oscillator/initial_preset_chain.h"
#include "devices/oscillator/oscillator_fixture.h"
#include "foundation/note_text.h"
#include "state/main_chain_link.h"

namespace ZADRIX::test
{
namespace
{

TEST(MainChainLink, OscillatorsGiveTheirKeyboardsCurvesAndLinks)
{
    OscillatorFixture f;
    PelvonarOscillator& second = *f.Add<PelvonarOscillator>();
    second.KBStartNote = 12.0;
    second.mDeviceIsOn = false;
    second.mRootNote.LinkedPoint = second.mPitchCurve.Points.back();
    const MainChainLink link(f.main);

    const std::vector<OscillatorPitch> pitches = link.OscillatorPitches();
    ASSERT_EQ(pitches.size(), 2u);
    EXPECT_TRUE(pitches[0].IsOn);
    EXPECT_EQ(pitches[0].LowestKey, 0);
    EXPECT_EQ(pitches[0].HighestKey, PelvonarOscillator::kKeyCount - 1);
    EXPECT_EQ(pitches[0].LinkedPoint, -1);
    ASSERT_EQ(pitches[0].PointY.size(), f.osc->mPitchCurve.Points.size());
    for (std::size_t k = 0; k < pitches[0].PointY.size(); ++k)
        EXPECT_EQ(pitches[0].PointY[k], f.osc->mPitchCurve.Points[k]->yperc);
    EXPECT_FALSE(pitches[1].IsOn);
    EXPECT_EQ(pitches[1].LowestKey, 12);
    EXPECT_EQ(pitches[1].HighestKey, 12 + PelvonarOscillator::kKeyCount - 1);
    EXPECT_EQ(pitches[1].LinkedPoint, static_cast<int>(second.mPitchCurve.Points.size()) - 1);

    // A fine transposition keeps its fraction on the lowest key; the highest is whole, as rendered.
    second.KBStartNote = 3.4;
    EXPECT_DOUBLE_EQ(link.OscillatorPitches()[1].LowestKey, 3.4);
    EXPECT_EQ(link.OscillatorPitches()[1].HighestKey, 3 + PelvonarOscillator::kKeyCount - 1);

    // A stored start note far off the keys gives keys that stay numbers.
    second.KBStartNote = 1e300;
    EXPECT_EQ(link.OscillatorPitches()[1].LowestKey, 1000000);
}

TEST(MainChainLink, InitialPresetNamesItsLowestPoint)
{
    OscillatorFixture f;
    f.main.StringToDevices(InitialPresetChainText(), nullptr);
    // Its curve ends on note 26, (131 + 1) y + 5 - 0.5 at y 0.16287..., to the cent.
    EXPECT_EQ(StringToNoteNumber(LowestRootNote(MainChainLink(f.main).OscillatorPitches())), 26.0);
}

TEST(MainChainLink, StoredPhaseStartBecomesEveryOscillatorsOwnAndRendersAgain)
{
    OscillatorFixture f;
    PelvonarOscillator& second = *f.Add<PelvonarOscillator>();
    ASSERT_TRUE(f.Render());
    MainChainLink link(f.main);
    link.SetOscillatorsPhaseStart(0.25, true);
    for (const PelvonarOscillator* o : {f.osc, &second})
    {
        EXPECT_EQ(o->PhaseStartPerc, 0.25);
        EXPECT_TRUE(o->PhaseStartInverted);
        EXPECT_TRUE(o->mNeedsUpdate);
    }
}

} // namespace
} // namespace ZADRIX::test
