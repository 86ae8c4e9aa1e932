#pragma once

// FLAC files made in memory with libFLAC's encoder, for the reader tests and fuzz seeds.

#include <FLAC/stream_encoder.h>

#include <cstdint>
#include <string>
#include <vector>

namespace AudioFileBuilder
{

// channels: one list of integer samples per channel (all of the same length), within the range of
// bits. An empty string when the encoder refuses.
inline std::string Flac(const std::vector<std::vector<std::int32_t>>& channels, unsigned bits, unsigned rate)
{
    std::string out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (!encoder || channels.empty()) return out;
    const std::size_t frames = channels[0].size();
    FLAC__stream_encoder_set_channels(encoder, static_cast<unsigned>(channels.size()));
    FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    // Without a seek callback the stream information is written once, at the start: the frame
    // count must be known before.
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
    auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                    void* data) -> FLAC__StreamEncoderWriteStatus
    {
        static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    if (FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        FLAC__stream_encoder_delete(encoder);
        return {};
    }
    std::vector<FLAC__int32> interleaved;
    interleaved.reserve(frames * channels.size());
    for (std::size_t f = 0; f < frames; ++f)
        for (const auto& c : channels)
            interleaved.push_back(c[f]);
    const bool ok = FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(),
                                                             static_cast<unsigned>(frames)) &&
                    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    return ok ? out : std::string();
}

} // namespace AudioFileBuilder
