// The wave designer's chain rendered on its worker while the idle thread drags the handles and
// edits the curve: each edit stops the running render, the render reads only its snapshot, and
// the render after the last edit cuts the edited selection. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include "devices/wave_select/wave_cut.h"
#include "devices/wave_select/wave_designer_fixture.h"

namespace ZADRIX::test
{
namespace
{

TEST(WaveDesignerRaces, EditsStopRendersAndTheLastOneCutsTheEditedSelection)
{
    DesignerChain chain;
    PelvonarWaveSelector* select = chain.Select();
    PelvonarWaveDesigner* design = chain.Design();
    ASSERT_TRUE(select && design);
    Processor& processor = chain.designer.mProcessor;
    select->mGrab.CutAtZeroCrossing = false;
    for (int edit = 0; edit < 6; ++edit)
    {
        processor.UpdateKick();
        processor.Process(); // starts the render on the worker
        chain.designer.TerminateProcessThread();
        // The idle thread edits only after the worker has let go.
        select->mGrab.DragEnd = true;
        select->mGrab.DragTo(0.75 - 0.01 * edit, true);
        select->mGrab.ClearDrag();
        design->mCurve.Points[1]->yperc = 0.9 - 0.05 * edit;
        processor.Process();
    }
    ASSERT_TRUE(chain.RenderDesigner());
    EXPECT_NEAR(select->mGrab.CutEnd, 0.70, 1e-12);
    EXPECT_EQ(select->mCutCycle.size(), static_cast<std::size_t>(WaveCut::kCycleLength));
}

} // namespace
} // namespace ZADRIX::test
