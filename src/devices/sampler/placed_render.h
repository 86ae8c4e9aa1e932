// The render step that the sampler and the tool share: a source channel pair cropped, stretched and
// inverted by the sample modifier, placed on the output and shaped by a gain curve that spans the
// placed audio. Only the samples that land in the output are resampled and their gain evaluated,
// so stored values that stretch the crop over billions of samples cost no more than a short one.
#pragma once

#include <functional>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/samples/sample_modifier.h"

namespace ZADRIX
{

// The part of the placed audio that lands in an output of outputLength samples: modified samples
// First..First+Count-1 are written from output index Offset on.
struct PlacedSpan
{
    double Length = 0; // the modified audio's whole length (getUpdatedSample's)
    long long Offset = 0;
    double First = 0;
    std::size_t Count = 0;
};

PlacedSpan PlaceModified(const SampleModifier::Values& values, std::size_t sourceLength,
                         std::size_t outputLength);

// Writes the placed left (and right, or left again without one) source into the output buffers,
// which the caller has filled with zeros; the gain is evaluated into gain. modifiedL and modifiedR
// receive the written part of the modified sources. False when stop asked to end early.
bool RenderPlaced(const SampleModifier::Values& values, const std::vector<double>& left,
                  const std::vector<double>* right, BezierChain::PointVector& gainPoints,
                  std::vector<double>& modifiedL, std::vector<double>& modifiedR, std::vector<double>& gain,
                  std::vector<double>& outL, std::vector<double>& outR, const std::function<bool()>& stop);

} // namespace ZADRIX
