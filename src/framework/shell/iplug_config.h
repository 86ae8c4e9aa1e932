// The fixed description of a plug-in that the shell is built from.
#pragma once

namespace ZADRIX
{

enum EPlugType
{
    kEffect = 0,
    kInstrument = 1,
    kMIDIEffect = 2
};

struct Config
{
    int nParams = 0;
    int nPresets = 1;
    const char* channelIOStr = "0-2";
    const char* pluginName = "";
    const char* productName = "";
    const char* mfrName = "";
    int vendorVersion = 0;
    int uniqueID = 0; // four-character code
    int mfrID = 0;    // four-character code
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    int plugType = kEffect;
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    bool plugHostResize = false;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    const char* bundleID = "";
    const char* appGroupID = "";
};

// Four characters packed big-endian, as plug-in and maker codes are written.
constexpr int FourCharCode(const char (&code)[5])
{
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

} // namespace ZADRIX
