// Host states crafted from a real saved one: the helpers the hostile-state tests and the seeds of
// the whole-instrument fuzz target share.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/samples/sample_library.h"
#include "support/clipboard_samples.h"
#include "wavetable/wave_table.h"

namespace ZADRIX::Testing
{

inline constexpr const char* kEmptyInputID =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

inline std::string Repeat(const std::string& unit, size_t times)
{
    std::string s;
    s.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

// In each part that begins with marker (the active slot's copy and the top-level work state), the
// text is put right before the first `before` that follows it.
inline std::string InsertAfterEach(std::string text, const std::string& marker, const std::string& before,
                                   const std::string& insert)
{
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
    {
        const size_t place = text.find(before, at);
        if (place == std::string::npos) break;
        text.insert(place, insert);
        at = place + insert.size();
    }
    return text;
}

// The value of every element `tag` replaced by value.
inline std::string ReplaceValues(std::string text, const std::string& tag, const std::string& value)
{
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
    {
        const size_t end = text.find(close, at);
        if (end == std::string::npos) break;
        text.replace(at + open.size(), end - at - open.size(), value);
        at += open.size() + value.size();
    }
    return text;
}

// A sample element of the library text, referred to from the active slot so that the load keeps it.
inline std::string WithReferencedSample(const std::string& saved, const std::string& id,
                                        const std::string& channels)
{
    const std::string sample = "<Sample><UniqueID>" + id + "</UniqueID><FileName>x</FileName>" +
                               "<SampleRate>48000</SampleRate><ms>1</ms><ChannelData>" + channels +
                               "</ChannelData></Sample>";
    std::string text = InsertAfterEach(saved, "<SampleLibrary>", "</SampleLibrary>", sample);
    return InsertAfterEach(text, "<StateA>", "</StateA>", "<Ref>" + id + "</Ref>");
}

// The text with count samples of one frame each in its library, every one named in compare slot B,
// as a sound's waves and samplers name theirs. Each is named by its audio or, with sharedPrefix, by a
// name a crafted text may give it: 60 digits the names share, then its own.
inline std::string WithTinySamples(const std::string& saved, size_t count, bool sharedPrefix)
{
    SampleLibrary writer;
    std::string elements, names;
    for (size_t i = 0; i < count; ++i)
    {
        SampleLibrary::Sample sample;
        sample.FileName = "x";
        sample.SampleRate = 48000;
        sample.Channels.assign(1, std::vector<double>(1, static_cast<double>(i + 1) * 1e-6));
        sample.SetUniqueID();
        if (sharedPrefix)
        {
            std::string own = std::to_string(i);
            own.insert(0, 64 - own.size(), 'c');
            sample.UniqueID = own;
        }
        elements += *writer.SampleText(&sample);
        names += "<Ref>" + sample.UniqueID + "</Ref>";
    }
    return InsertAfterEach(InsertAfterEach(saved, "<SampleLibrary>", "</SampleLibrary>", elements),
                           "<StateB>", "</StateB>", names);
}

inline std::string Channels(size_t count, const std::string& first, const std::string& others)
{
    std::string s = "<C0>" + first + "</C0>";
    for (size_t i = 1; i < count; ++i)
        s += "<C" + std::to_string(i) + ">" + others + "</C" + std::to_string(i) + ">";
    return s;
}

// The element of the first device with tag in text, without its children: a real device's own
// part (empty when there is none).
inline std::string DeviceElement(const std::string& text, const std::string& tag)
{
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const size_t at = text.find(open);
    if (at == std::string::npos) return {};
    size_t from = at + open.size();
    if (text.compare(from, 10, "<Children>") == 0)
    {
        // Children nest the same tags: the group ends at the closing tag that balances it.
        int depth = 0;
        for (size_t i = from; i < text.size(); ++i)
        {
            if (text.compare(i, 10, "<Children>") == 0) ++depth;
            if (text.compare(i, 11, "</Children>") == 0 && --depth == 0)
            {
                from = i + 11;
                break;
            }
        }
    }
    const size_t end = text.find(close, from);
    return end == std::string::npos ? std::string() : open + text.substr(from, end - from) + close;
}

// Every "QX-Devices" group of the text holding count copies of element.
inline std::string WithDevices(const std::string& text, const std::string& element, size_t count)
{
    return ReplaceValues(text, "QX-Devices", Repeat(element, count));
}

// A document or state text whose chain is its own twice over, the second copy with device ids of its
// own (each id's first digit changed).
inline std::string ChainTwice(const std::string& text)
{
    const std::string open = "<QX-Devices>", close = "</QX-Devices>";
    const std::size_t start = text.find(open) + open.size();
    const std::size_t end = text.rfind(close);
    std::string copy = text.substr(start, end - start);
    const std::string id = "<DeviceID>";
    for (std::size_t at = copy.find(id); at != std::string::npos; at = copy.find(id, at + 1))
        copy[at + id.size()] = copy[at + id.size()] == 'f' ? 'e' : 'f';
    return text.substr(0, end) + copy + text.substr(end);
}

// The compare slots B and C each holding count copies of element (the active slot A as saved).
inline std::string WithDevicesInOtherSlots(const std::string& saved, const std::string& element, size_t count)
{
    const std::string slot =
        "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices>" + Repeat(element, count) + "</QX-Devices>";
    return ReplaceValues(ReplaceValues(saved, "StateB", slot), "StateC", slot);
}

// Compare slot A's sound wrapped in a preset file's state element, as a preset's state stands in its
// file.
inline std::string WithSlotAWrapped(std::string text)
{
    const std::string open = "<StateA>", close = "</StateA>", wrap = "PresetPlugState";
    const size_t at = text.find(open);
    const size_t end = at == std::string::npos ? at : text.find(close, at);
    if (end == std::string::npos) return text;
    text.insert(end, "</" + wrap + ">");
    text.insert(at + open.size(), "<" + wrap + ">");
    return text;
}

// A host's chunk of a state text: its length, the text, the six parameters and the bypass word.
// The text is given in pieces, which are written one after the other.
inline std::vector<uint8_t> ChunkOfPieces(const std::vector<std::string_view>& pieces)
{
    size_t size = 0;
    for (std::string_view piece : pieces)
        size += piece.size();
    const double params[6] = {0.0, 100.0, 1.0, 50.0, 50.0, 30.0};
    std::vector<uint8_t> bytes;
    bytes.reserve(4 + size + sizeof params + 4);
    const int32_t length = static_cast<int32_t>(size);
    const auto* l = reinterpret_cast<const uint8_t*>(&length);
    bytes.insert(bytes.end(), l, l + 4);
    for (std::string_view piece : pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    const auto* p = reinterpret_cast<const uint8_t*>(params);
    bytes.insert(bytes.end(), p, p + sizeof params);
    bytes.insert(bytes.end(), 4, 0); // the bypass word
    return bytes;
}

inline std::vector<uint8_t> Chunk(const std::string& text)
{
    return ChunkOfPieces({text});
}

// Chunk(WithDevices(text, element, count)), the copies written straight into the chunk: a text of
// a hundred megabytes is made once.
inline std::vector<uint8_t> ChunkWithDevices(const std::string& text, const std::string& element,
                                             size_t count)
{
    const std::string open = "<QX-Devices>", close = "</QX-Devices>";
    std::vector<std::string_view> pieces;
    const std::string_view all(text);
    size_t from = 0;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
    {
        const size_t end = text.find(close, at);
        if (end == std::string::npos) break;
        pieces.push_back(all.substr(from, at + open.size() - from));
        pieces.insert(pieces.end(), count, element);
        from = end;
        at = end;
    }
    pieces.push_back(all.substr(from));
    return ChunkOfPieces(pieces);
}

// A sampled wave's element as a table stores it: at pos, naming the sample id, designed by chain (the
// devices of a wave designer's chain).
inline std::string DesignedWave(double pos, const std::string& id, const std::string& chain)
{
    return "<Wave><ZadrixWave>1</ZadrixWave><Pos>" + std::to_string(pos) + "</Pos><UniqueID>" + id +
           "</UniqueID><WaveDesignerStorage><OSCWaveDesigner>" + chain +
           "</OSCWaveDesigner></WaveDesignerStorage><WFT>6</WFT></Wave>";
}

// Every wavetable of the text holding count waves designed by chain. Each names the sample id, or
// without one a sample of its own that no library holds: a load makes each such wave again.
inline std::string WithDesignedWaves(const std::string& text, size_t count, const std::string& chain,
                                     const std::string& id = {})
{
    std::string waves;
    for (size_t i = 0; i < count; ++i)
    {
        std::string own = std::to_string(i + 1);
        own.insert(0, 64 - own.size(), 'f');
        waves +=
            DesignedWave(static_cast<double>(i) / static_cast<double>(count), id.empty() ? own : id, chain);
    }
    return ReplaceValues(text, "WaveTableStorage", waves);
}

// A cycle of the wave designer and its sample's element, as a saved state holds a designed wave's.
struct DesignedSample
{
    DesignedSample()
    {
        SampleLibrary::Sample cycle;
        cycle.FileName = "WaveTableWave";
        cycle.SampleRate = 48000;
        cycle.Channels.assign(1, std::vector<double>(WaveTable::kTableLength));
        for (size_t i = 0; i < cycle.Channels[0].size(); ++i)
            cycle.Channels[0][i] = WaveTable::SineOfPhase(static_cast<double>(i) / WaveTable::kTableLength);
        cycle.SetUniqueID();
        SampleLibrary::Sample* held = library.AddSampleToLibrary(cycle);
        Id = held->UniqueID;
        Element = *library.SampleText(held);
    }
    // The text with the sample in its library.
    std::string In(const std::string& text) const
    {
        return InsertAfterEach(text, "<SampleLibrary>", "</SampleLibrary>", Element);
    }
    // The same with an element that gives itself the sample's name but holds other audio.
    std::string NamedByOtherAudio(const std::string& text) const
    {
        return InsertAfterEach(text, "<SampleLibrary>", "</SampleLibrary>",
                               ReplaceValues(Element, "C0", "AAAAAAAAAAA="));
    }

    SampleLibrary library;
    std::string Id;
    std::string Element;
};

// Waves as the wave designer leaves them, count of them: each a cycle of its own, designed by chain.
struct DesignedTable
{
    DesignedTable(size_t count, const std::string& chain)
    {
        for (size_t i = 0; i < count; ++i)
        {
            SampleLibrary::Sample cycle =
                test::DesignedCycle(WaveTable::kTableLength, static_cast<int>(i % 7 + 1),
                                    1.0 - 0.03 * static_cast<double>(i % 20));
            SampleLibrary::Sample* held = library.AddSampleToLibrary(cycle);
            Elements += *library.SampleText(held);
            Waves += DesignedWave(static_cast<double>(i) / static_cast<double>(count), held->UniqueID, chain);
        }
    }
    // The text with the waves in its tables and their samples in its library.
    std::string In(const std::string& text) const
    {
        return InsertAfterEach(ReplaceValues(text, "WaveTableStorage", Waves), "<SampleLibrary>",
                               "</SampleLibrary>", Elements);
    }

    SampleLibrary library;
    std::string Elements;
    std::string Waves;
};

// Each hostile shape of a host state, a little beyond the bound it meets and small enough to fuzz
// from: named texts made from a real saved text.
inline std::vector<std::pair<std::string, std::string>> CraftedStates(const std::string& saved)
{
    const std::string point = "<splinepoint><xperc>0.5</xperc><yperc>0.5</yperc></splinepoint>";
    const std::string aChannel = "AAAAAAAAAAA=";
    return {
        {"saved", saved},
        {"waves",
         ReplaceValues(saved, "WaveTableStorage",
                       Repeat("<Wave><ZadrixWave>1</ZadrixWave><Pos>0.5</Pos><WFT>0</WFT></Wave>", 300))},
        {"lane_points", InsertAfterEach(saved, "<QX-OSC>", "</PointChain>", Repeat(point, 10100))},
        {"envelope_points",
         InsertAfterEach(saved, "<NoteEnvelope>", "</PointChain>",
                         Repeat(point, 200) +
                             "<splinepoint><xperc>0.7</xperc><dblattri>1e308</dblattri></splinepoint>")},
        {"old_sample_ids", WithReferencedSample(saved, kEmptyInputID, "<C0></C0>") + "<Ids>" +
                               Repeat(std::string(kEmptyInputID) + "</Sample>", 2000) + "</Ids>"},
        {"channels", WithReferencedSample(saved, std::string(64, 'a'), Channels(300, aChannel, aChannel))},
        {"long_and_short_channels",
         WithReferencedSample(saved, std::string(64, 'b'), Channels(8, std::string(4096, 'A'), aChannel))},
        {"empty_pairs", "<CompareSlot>0</CompareSlot><StateA>" + Repeat("<></>", 20000) + "</StateA>"},
        // A chain one device beyond the most a chain holds (256), in the sound and in other slots.
        {"devices", WithDevices(saved, "<QX-OSC><DeviceID>7e00000000000001</DeviceID></QX-OSC>", 257)},
        {"devices_in_other_slots",
         WithDevicesInOtherSlots(saved, "<QX-ENV><DeviceID>7e00000000000001</DeviceID></QX-ENV>", 257)},
        {"devices_in_a_wrapped_slot", WithSlotAWrapped(WithDevices(saved, "<QX-EQ></QX-EQ>", 257))},
        // Waves whose samples are missing, made again from designer chains one device beyond what a
        // load renders.
        {"designed_waves", WithDesignedWaves(saved, 5, "<QX-WS></QX-WS>" + Repeat("<QX-EQ></QX-EQ>", 12))},
    };
}

} // namespace ZADRIX::Testing
