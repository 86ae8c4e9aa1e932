// The factory presets' names and tags, in the order the instrument lists them.
#pragma once

#include <array>
#include <cstddef>

namespace ZADRIX
{

// One row of the factory list. Both texts are string literals with static storage, so an entry
// owns nothing and copies freely.
struct FactoryPresetEntry
{
    // Becomes the preset's name in the list GetFactoryPresets builds.
    const char* Name;
    // One or more words separated by blanks, as the rows below show.
    const char* Tags;
};

// Author and version for the factory presets, as plain compile-time constants.
inline constexpr const char* kFactoryAuthor = "Zadrix";
inline constexpr int kFactoryVersion = 0;

// A row's index is the index FactoryPresetDocument takes, so moving or inserting a row also moves
// its document. The size must match the rows given: with fewer rows, std::array value-initialises
// the rest, which leaves null Name and Tags pointers.
inline constexpr std::array<FactoryPresetEntry, 41> kFactoryPresetTable{{
    {"808", "basic"},
    {"acoustic 01", "drumset"},
    {"acoustic 02", "drumset"},
    {"acoustic 03", "drumset"},
    {"basically", "techno house"},
    {"bloom chord", "chord harmonic"},
    {"bolder", "distorted"},
    {"classic 808", "basic"},
    {"clutch", "distorted"},
    {"daft", "house"},
    {"drop clap", "EDM"},
    {"eight-0 distorted", "808 distorted"},
    {"eight-0", "808"},
    {"energy hop", "lick"},
    {"forget", "house"},
    {"hood", "hip hop"},
    {"Letter", "techno"},
    {"linder", "house"},
    {"nine-0", "909"},
    {"nob", "pop"},
    {"rap up", "hip hop"},
    {"ravehard", "hardstyle"},
    {"razor", "hardstyle"},
    {"RedBlue", "techno"},
    {"rumb 01", "techno rumble"},
    {"rumb 02", "techno rumble"},
    {"rumb 03", "techno rumble"},
    {"rumb 04", "techno rumble"},
    {"rumb 05", "techno rumble"},
    {"rumb 06", "techno rumble"},
    {"rumb 07", "techno rumble"},
    {"shorty", "pop"},
    {"snare 01", "basic"},
    {"snare 02", "basic"},
    {"snare 03", "basic"},
    {"spring", "hip hop"},
    {"telos", "pop"},
    {"thumb", "basic"},
    {"tulsi", "house"},
    {"tweeter wall", "uk bass"},
    {"up up", "hip hop"},
}};

} // namespace ZADRIX
