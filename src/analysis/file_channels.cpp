/*
 * Reads a WAV, AIFF or FLAC file into a LoadedAudio by opening the same path twice, each time
 * through a SlicedFileBuffer that lets the caller's stop test end a read between slices. The first
 * pass asks the reader for the header only, so the announced frame count can be checked against
 * maxFrames before any sample is decoded. The second pass hands each decoded slice to a FrameSink,
 * which checks stop and the frame limit again before appending it. Any outcome other than Read
 * leaves the audio empty.
 */
#include "analysis/file_channels.h"

#include <fstream>
#include <istream>
#include <streambuf>

#include "devices/samples/audio_handler.h"

namespace ZADRIX
{

namespace
{

// A file buffer without a buffer of its own that hands a large read over in slices and asks the
// stop test before each: a stopped read ends short, which every reader takes as a truncated file.
class SlicedFileBuffer : public std::streambuf
{
  public:
    // One slice is 2^20 = 1,048,576 bytes, so a 3,000,000-byte request goes as 1,048,576 +
    // 1,048,576 + 902,848 bytes, with a stop test before each.
    static constexpr std::streamsize kSlice = std::streamsize{1} << 20;

    // Stop is kept as a reference, so the function it names must outlive the buffer, as
    // ReadLongFile's stop argument does.
    SlicedFileBuffer(const std::function<bool()>& stop) : Stop(stop) {}

    bool Open(const std::filesystem::path& path) { return File.open(path, std::ios::in | std::ios::binary); }
    bool Stopped() const { return StoppedRead; }

  protected:
    // Loops until n bytes are done, the file yields nothing, or stop answers true. A stop also
    // sets StoppedRead, so later single-character reads see end of file too.
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        std::streamsize done = 0;
        while (done < n)
        {
            if (Stop && Stop())
            {
                StoppedRead = true;
                break;
            }
            const std::streamsize got = File.sgetn(s + done, std::min(kSlice, n - done));
            if (got <= 0) break;
            done += got;
        }
        return done;
    }
    // No get area is ever set, so every single-character read or peek goes through these two
    // functions straight to the file.
    int_type underflow() override { return StoppedRead ? traits_type::eof() : File.sgetc(); }
    int_type uflow() override { return StoppedRead ? traits_type::eof() : File.sbumpc(); }
    // Seeks pass through to the file unchanged, and they do not clear StoppedRead.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        return File.pubseekoff(off, dir, which);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return File.pubseekpos(pos, which);
    }

  private:
    const std::function<bool()>& Stop;
    std::filebuf File;
    bool StoppedRead = false;
};

} // namespace

LongFileRead ReadLongFile(const std::filesystem::path& path, std::uint64_t maxFrames,
                          const std::function<bool()>& stop, LoadedAudio& audio)
{
    LongFileRead read;
    std::error_code ec;
    // A missing path, a directory or a status error leaves the result Unreadable, with zero rate
    // and frames.
    if (!std::filesystem::is_regular_file(path, ec)) return read;
    const std::string extension = AudioHandler::SupportedExtension(path);
    AudioHandler::AudioData (*reader)(std::istream&, bool, std::uint64_t, const AudioHandler::FrameSink*) =
        nullptr;
    if (extension == ".wav")
        reader = &AudioHandler::ReadWAV;
    else if (extension == ".aif" || extension == ".aiff")
        reader = &AudioHandler::ReadAIFF;
    else if (extension == ".flac")
        reader = &AudioHandler::ReadFLAC;
    // An extension other than these four also ends as Unreadable.
    if (!reader) return read;

    // The header first: a file too long to hold is refused before any of its samples is read.
    AudioHandler::AudioData header;
    {
        // The scope closes the first buffer before the file is opened again for the samples.
        SlicedFileBuffer buffer(stop);
        if (!buffer.Open(path)) return read;
        std::istream in(&buffer);
        header = reader(in, true, AudioHandler::kAllFrames, nullptr);
        if (buffer.Stopped()) read.Result = LongFileRead::Outcome::Stopped;
    }
    if (read.Result == LongFileRead::Outcome::Stopped || !header.IsValid) return read;
    read.Rate = header.SampleRate;
    read.Frames = header.NumFrames;
    // Rate and Frames are already filled, so a refused file still reports its length and rate to
    // the caller.
    if (header.NumFrames > maxFrames)
    {
        read.Result = LongFileRead::Outcome::TooLong;
        return read;
    }

    // Reserving the announced frame count lets a long file's channels be allocated once.
    audio.Start(header.SampleRate, header.NumChannels, LoadedAudio::StorageFor(header.BitsPerSample),
                static_cast<std::size_t>(header.NumFrames));
    bool tooLong = false;
    const AudioHandler::FrameSink sink = [&](const std::vector<std::vector<double>>& slice)
    {
        // Answering false asks the reader to stop. The sink keeps no samples of a stopped read.
        if (stop && stop()) return false;
        if (slice.empty()) return true;
        const std::size_t frames = slice[0].size();
        // A stream that did not announce its length is counted as it comes.
        if (audio.Left.Size() + frames > maxFrames)
        {
            tooLong = true;
            return false;
        }
        // A one-channel slice passes a null right side, which Append ignores for mono audio.
        const bool two = slice.size() >= 2;
        audio.Append(slice[0].data(), frames, two ? slice[1].data() : nullptr, two ? slice[1].size() : 0);
        return true;
    };
    SlicedFileBuffer buffer(stop);
    if (!buffer.Open(path)) return read;
    std::istream in(&buffer);
    const AudioHandler::AudioData data = reader(in, false, AudioHandler::kAllFrames, &sink);
    // TooLong is tested first, because the sink's refusal also ends the read early. Stop is asked
    // once more here, because the sink may have ended the read on stop without the buffer ever
    // seeing it.
    if (tooLong)
        read.Result = LongFileRead::Outcome::TooLong;
    else if (buffer.Stopped() || (stop && stop()))
        read.Result = LongFileRead::Outcome::Stopped;
    else if (data.IsValid)
    {
        audio.Finish();
        read.Result = LongFileRead::Outcome::Read;
    }
    // Any outcome but Read replaces the partly filled audio with an empty one.
    if (read.Result != LongFileRead::Outcome::Read) audio = LoadedAudio{};
    return read;
}

} // namespace ZADRIX
