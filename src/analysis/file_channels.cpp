#include "analysis/file_channels.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <istream>
#include <streambuf>

#include "devices/samples/audio_handler.h"
#include "foundation/interpolation.h"

namespace ZADRIX
{

namespace
{

// A file buffer without a buffer of its own that hands a large read over in slices and asks the
// stop test before each: a stopped read ends short, which every reader takes as a truncated file.
class SlicedFileBuffer : public std::streambuf
{
  public:
    static constexpr std::streamsize kSlice = std::streamsize{1} << 20;

    SlicedFileBuffer(const std::function<bool()>& stop) : Stop(stop) {}

    bool Open(const std::filesystem::path& path) { return File.open(path, std::ios::in | std::ios::binary); }
    bool Stopped() const { return StoppedRead; }

  protected:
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
    int_type underflow() override { return StoppedRead ? traits_type::eof() : File.sgetc(); }
    int_type uflow() override { return StoppedRead ? traits_type::eof() : File.sbumpc(); }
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

constexpr double kMaxResampledFrames = INT_MAX;
constexpr long long kResampleSlice = 1 << 18;

} // namespace

std::vector<std::vector<double>> ReadChannelsAtRate(const std::filesystem::path& path, double rate,
                                                    const std::function<bool()>& stop)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const std::string extension = AudioHandler::SupportedExtension(path);
    AudioHandler::AudioData (*reader)(std::istream&, bool) = nullptr;
    if (extension == ".wav")
        reader = [](std::istream& in, bool headerOnly) { return AudioHandler::ReadWAV(in, headerOnly); };
    else if (extension == ".aif" || extension == ".aiff")
        reader = [](std::istream& in, bool headerOnly) { return AudioHandler::ReadAIFF(in, headerOnly); };
    else if (extension == ".flac")
        reader = [](std::istream& in, bool headerOnly) { return AudioHandler::ReadFLAC(in, headerOnly); };
    if (!reader) return {};

    SlicedFileBuffer buffer(stop);
    if (!buffer.Open(path)) return {};
    std::istream in(&buffer);
    AudioHandler::AudioData data = reader(in, false);
    if (buffer.Stopped() || !data.IsValid || (stop && stop())) return {};
    if (std::abs(rate - data.SampleRate) < 1e-10) return std::move(data.Channels);

    std::vector<std::vector<double>> out;
    for (auto& channel : data.Channels)
    {
        const double m = std::round(static_cast<double>(channel.size()) * (rate / data.SampleRate));
        if (!std::isfinite(m) || m < 0 || m > kMaxResampledFrames) return {};
        // The resample of a long channel takes as long as its read: it is made in slices too.
        const auto count = static_cast<long long>(m);
        std::vector<double> resampled;
        resampled.reserve(static_cast<std::size_t>(count));
        for (long long first = 0; first < count; first += kResampleSlice)
        {
            if (stop && stop()) return {};
            const std::vector<double> part =
                InterpolateCubicRange(channel, count, first, std::min(kResampleSlice, count - first));
            resampled.insert(resampled.end(), part.begin(), part.end());
        }
        out.push_back(std::move(resampled));
        std::vector<double>().swap(channel);
    }
    return out;
}

} // namespace ZADRIX
