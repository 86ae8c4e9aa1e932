/*
 * Holds the built-in initial preset as one compile-time string and hands it out as a view, with no
 * copy or allocation. The text is a preset document made of a header and a plug state. The plug
 * state sets the keyboard start note, phase start, view loop length, root note and equaliser
 * switch. It also holds three spline chains, for frequency, gain and equaliser. In each chain the
 * first and last points have a fixed x and cannot be deleted. Nothing here parses or checks the
 * text; the loader does that.
 */
#include "plugin/engine/initial_preset.h"

namespace ZADRIX
{

namespace
{
// A char array in an anonymous namespace has static storage for the whole run, so a view of it
// never dangles, and no other file can see it. The adjacent literals are joined into one string
// with a single terminating zero. Only some points carry a dblattri list. Every value here is
// loaded as written on each reset to the initial sound, so an edit changes that sound.
constexpr char kInitialPreset[] =
    "<ZadrixPreset><PresetHeader><PresetVersion>0</PresetVersion><PresetAuthor>Zadrix</PresetAuthor>"
    "<PresetTags>clicky balanced</PresetTags><PresetDate>Factory Preset</PresetDate></PresetHeader>"
    "<PresetPlugState><KBStartNote>5</KBStartNote><PhaseStartPerc>1</PhaseStartPerc>"
    "<PhaseStartInverted>0</PhaseStartInverted><ViewLoopLength><SLMOD>1 / 16|0</SLMOD></ViewLoopLength>"
    "<RootNote>D0 </RootNote><EQIsOn>1</EQIsOn>"
    "<FrequencySplineChain><PointChain><splinepoint><xperc>0</xperc><yperc>0.9810606060606061</yperc>"
    "<bxp>0.1181480949545124</bxp><byp>0.9748282628207627</byp><fixedx>1</fixedx><fixedy>0</fixedy>"
    "<deleteable>0</deleteable><dblattri>0|0|0|0|342.9012298583984375|107.6377677917480469</dblattri>"
    "</splinepoint>"
    "<splinepoint><xperc>0.0110956492773641</xperc><yperc>0.678030303030303</yperc><bxp>0</bxp>"
    "<byp>0.9999999568428807</byp><fixedx>0</fixedx><fixedy>0</fixedy><deleteable>1</deleteable>"
    "<dblattri>0|0|0|0|365.456817626953125|296.96136474609375</dblattri></splinepoint>"
    "<splinepoint><xperc>0.1162806767807117</xperc><yperc>0.4356060606060606</yperc><bxp>0</bxp>"
    "<byp>0.9267476483300897</byp><fixedx>0</fixedx><fixedy>0</fixedy><deleteable>1</deleteable>"
    "<dblattri>0|0|0|0|518.9884033203125|487.652252197265625</dblattri></splinepoint>"
    "<splinepoint><xperc>0.1749590937426405</xperc><yperc>0.2537878787878788</yperc><bxp>1</bxp>"
    "<byp>0</byp><fixedx>0</fixedx><fixedy>0</fixedy><deleteable>1</deleteable>"
    "<dblattri>0|0|0|0|604.6373291015625|630.67047119140625</dblattri></splinepoint>"
    "<splinepoint><xperc>0.7007472327262944</xperc><yperc>0.1628787878787879</yperc><bxp>0</bxp>"
    "<byp>1</byp><fixedx>0</fixedx><fixedy>0</fixedy><deleteable>1</deleteable>"
    "<dblattri>0|0|0|0|1349.0784912109375|622.496917724609375</dblattri></splinepoint>"
    "<splinepoint><xperc>1</xperc><yperc>0.1628787878787879</yperc><bxp>0.5</bxp><byp>0.5</byp>"
    "<fixedx>1</fixedx><fixedy>0</fixedy><deleteable>0</deleteable>"
    "<dblattri>0|0|0|0|1578.4149169921875|678.963226318359375</dblattri></splinepoint>"
    "</PointChain></FrequencySplineChain><GainSplineChain><PointChain><splinepoint><xperc>0</xperc>"
    "<yperc>0.764802873134613</yperc><bxp>0</bxp><byp>1</byp><fixedx>1</fixedx><fixedy>0</fixedy>"
    "<deleteable>0</deleteable></splinepoint>"
    "<splinepoint><xperc>0.0975829281369059</xperc><yperc>0.2154899537563324</yperc>"
    "<bxp>0.5717949500450721</bxp><byp>0.9736842131680726</byp><fixedx>0</fixedx><fixedy>0</fixedy>"
    "<deleteable>1</deleteable></splinepoint>"
    "<splinepoint><xperc>0.2610011737584901</xperc><yperc>0.5074473023414612</yperc>"
    "<bxp>0.450738984017055</bxp><byp>0</byp><fixedx>0</fixedx><fixedy>0</fixedy>"
    "<deleteable>1</deleteable></splinepoint>"
    "<splinepoint><xperc>0.5467583023446317</xperc><yperc>1</yperc><bxp>0.7489668077983431</bxp>"
    "<byp>0</byp><fixedx>0</fixedx><fixedy>0</fixedy><deleteable>1</deleteable></splinepoint>"
    "<splinepoint><xperc>0.8509260022003269</xperc><yperc>0.8009957671165466</yperc>"
    "<bxp>0.7028092172620299</bxp><byp>0.3216608450137732</byp><fixedx>0</fixedx><fixedy>0</fixedy>"
    "<deleteable>1</deleteable></splinepoint>"
    "<splinepoint><xperc>1</xperc><yperc>0</yperc><bxp>0.5</bxp><byp>0.5</byp><fixedx>1</fixedx>"
    "<fixedy>0</fixedy><deleteable>0</deleteable></splinepoint>"
    "</PointChain></GainSplineChain><EQSplineChain><PointChain><splinepoint><xperc>0</xperc>"
    "<yperc>0.5</yperc><bxp>0.5</bxp><byp>0.5</byp><fixedx>1</fixedx><fixedy>1</fixedy>"
    "<deleteable>0</deleteable></splinepoint>"
    "<splinepoint><xperc>0.4738822835357883</xperc><yperc>0.3984555602073669</yperc><bxp>0.5</bxp>"
    "<byp>0.5</byp><fixedx>0</fixedx><fixedy>0</fixedy><deleteable>1</deleteable>"
    "<dblattri>3|294.5560072474284539|2.4924563036106586|1|-6.0926675796508789|0</dblattri></splinepoint>"
    "<splinepoint><xperc>1</xperc><yperc>0.5</yperc><bxp>0.5</bxp><byp>0.5</byp><fixedx>1</fixedx>"
    "<fixedy>1</fixedy><deleteable>0</deleteable></splinepoint>"
    "</PointChain></EQSplineChain></PresetPlugState></ZadrixPreset>";
} // namespace

std::string_view InitialPresetText() noexcept
{
    // sizeof counts the terminating zero, so one is taken off and the view covers exactly the
    // text. The length is known at compile time, so no strlen runs.
    return {kInitialPreset, sizeof(kInitialPreset) - 1};
}

} // namespace ZADRIX
