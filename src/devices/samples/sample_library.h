#pragma once

#include "devices/samples/audio_handler.h"
#include "foundation/storage.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZADRIX
{

// The store of every sample the instrument uses, each named by a content hash of its audio so that
// equal audio is stored once and stored states can refer to samples by that name.
class SampleLibrary
{
  public:
    struct Sample
    {
        std::string UniqueID;                      // 64 lowercase hex digits: SHA-256 of sampled frames
        std::string FileName;                      // shown name; file name with extension for a file
        double SampleRate = 0;                     // Hz
        double ms = 0;                             // length in milliseconds
        std::filesystem::path Path;                // file the sample came from; empty when made in memory
        std::vector<std::vector<double>> Channels; // one vector per channel, nominal range -1..1
        std::vector<std::vector<double>> Cache;    // channels 0 and 1 resampled to CacheRate
        double CacheRate = -1;                     // rate of Cache; -1 before the first build
        // The sample's element as SampleToString writes it, kept from the text it was read from
        // or from its last writing, so that an unchanged sample is never encoded again. Valid
        // while the fields it was made from are as they were (SampleToString checks).
        std::shared_ptr<const std::string> StoredText;

        // Brings the channels into the stored shape: at least one channel, all of the same length,
        // 2048 zeros each when every channel is empty.
        void NormaliseChannels();

        void SetUniqueID();
        void SetChannelData(std::vector<double>& left, std::vector<double>& right, double rate);
        void UpdateCache(double rate);
        double GetMs() const;
    };

    // The one-time migration of stored texts written before empty samples were stored as silence.
    struct SanitizeSampleData
    {
        std::string EmptyInputID;
        std::string SilentSampleID;
        std::string SilentChannelBase64;
        bool IsInitialised = false;

        void Init();
        void MigrateStorage(std::string& text);
    };

    std::vector<std::shared_ptr<Sample>> Samples;
    std::function<void()> LibraryChangedFunc = [] {};
    double MaxSeconds = -1; // longest file read or range copy, counted as MaxSeconds x 48000 frames
    AudioHandler Handler;

    Sample* AddSampleToLibrary(Sample& sample);
    // The same for a sample nothing else holds: its channels move into the library.
    Sample* AddSampleToLibrary(Sample&& sample);
    Sample* AddSampleToLibrary(const std::string& name, double rate, const std::vector<double>& left,
                               const std::vector<double>& right);
    // Samples of ids the library does not hold yet, each moved in (one of an id it holds is left),
    // in one pass over the library; the change function once.
    void AddNewSamples(std::vector<Sample>&& samples);
    Sample* DuplicateSampleWithDifferentRange(Sample* sample, int start, int end);

    std::optional<Sample> PathToSample(const std::filesystem::path& path);
    std::vector<std::vector<double>> PathToChannelData(const std::filesystem::path& path, double rate) const;

    std::string LibraryToString();
    std::string SampleToString(Sample* sample);
    // The same text without a copy: the one the sample keeps (written now if it has none).
    std::shared_ptr<const std::string> SampleText(Sample* sample);
    // The size of that text, without writing it.
    std::size_t SampleTextSize(Sample* sample);
    std::string SampleDataToChannelString(Sample* sample);
    SampleLibrary StringToLibrary(const StorageProcessor::StorageItem& item, const std::string& text,
                                  bool clear);
    Sample StringToSample(const std::string& text);
    std::vector<std::vector<double>> ChannelStringToSampleData(const std::string& text);
    // The same readers on an element of an already parsed text, without copying or parsing it again.
    Sample ItemToSample(const StorageProcessor::StorageItem& item, const std::string& text);
    std::vector<std::vector<double>> ItemToSampleData(const StorageProcessor::StorageItem& item,
                                                      const std::string& text);

    static SanitizeSampleData& GetSanitizer();

    // Frames a library sample may hold after MaxSeconds; no limit when MaxSeconds is not positive.
    std::optional<long long> MaxFrames() const;

  private:
    // The stored sample of the same id, or the sample added (copied, or moved when take is set).
    Sample* AddOrFind(Sample& sample, bool take);
};

} // namespace ZADRIX
