#pragma once

#include "devices/samples/audio_handler.h"
#include "devices/samples/sample_names.h"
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
// equal audio is stored once and stored states can refer to samples by that name. A sample's usual
// name hashes only some of its frames and not its rate, and stored texts name their samples by it; so
// audio taken in under a name the library holds for other audio takes a name of its own that hashes
// everything, and a name never stands for two audios. Every value a sample holds is a finite number.
class SampleLibrary
{
  public:
    struct Sample
    {
        // 64 lowercase hex digits: the sparse name (SetUniqueID), or the full one (FullID) where the
        // sparse name stood for other audio when the sample was taken in. Empty: damaged, never taken.
        std::string UniqueID;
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

        // The sparse name: SHA-256 of every (frames / 1000)-th value of each channel.
        void SetUniqueID();
        // The name of its own the sample takes where its sparse name stands for other audio: SHA-256 of
        // its rate, its shape and every value. Its input is never a whole number of values long, as
        // the sparse name's always is, so the two never hash the same bytes.
        std::string FullID() const;
        // The same values, bit for bit, at the same rate: the sizes and the rate are compared first.
        bool SameAudio(const Sample& other) const;
        bool IsFinite() const;
        // Whether its kept text is element as it stands in text: the same audio, read no further.
        bool WrittenAs(const StorageProcessor::StorageItem& element, const std::string& text) const;
        // Values that are not finite numbers read as silence (the designer's renders: a cycle is kept
        // as far as it is sound).
        void SilenceNonFinite();
        // Takes the channels as they are (a second channel only where it differs), the rate, and
        // names them; values that are not finite read as silence.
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

    // The sample the library holds with the same audio, or the sample added: under its own name, or
    // under its full name where the library holds its name for other audio. Null for a damaged one.
    Sample* AddSampleToLibrary(Sample& sample);
    // The same for a sample nothing else holds: its channels move into the library.
    Sample* AddSampleToLibrary(Sample&& sample);
    Sample* AddSampleToLibrary(const std::string& name, double rate, const std::vector<double>& left,
                               const std::vector<double>& right);
    // The samples a text brings (a state's or a preset's library, a paste's carried samples), each
    // moved in as AddSampleToLibrary takes one, in one pass over the library; the change function
    // once. The first sample under a name binds it: a later one under the same name is left out, as a
    // text names only one. Returns the names samples were given in place of the names they brought.
    SampleRenames TakeIn(std::vector<Sample>&& samples);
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
    // The samples of item's library element taken in (TakeIn), and the names they were given. The
    // first element under a name binds it, whatever the library held: one the library holds a sample
    // written as (the same text) binds that sample's name in its place and is read no further.
    SampleRenames StringToLibrary(const StorageProcessor::StorageItem& item, const std::string& text,
                                  bool clear);
    // A sample as stored, named by its audio: under its full name where it was stored with that,
    // else under its sparse name. One that holds a value that is not a finite number is damaged and
    // comes back unnamed, which no text's name matches.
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
    Sample* AddOne(Sample& sample, bool take);
    // The stored sample of the same audio, or the sample added (copied, or moved when take is set),
    // renamed where its name is held for other audio; held finds a name among the library's.
    template <typename Held> Sample* AddOrFind(Sample& sample, bool take, Held&& held);
};

} // namespace ZADRIX
