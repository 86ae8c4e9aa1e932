#pragma once

#include "framework/shell/iplug_api_base.h"
#include "plugin/engine/host_parameters.h"

namespace ZADRIX
{

// The framework's side of the six host parameters, as the plug-in provides it: the
// store of their values, and SetParameterValue, which stores a value and applies
// the change again through OnParamChange. Declares the parameters on construction.
struct ParameterStore : IPlugAPIBase
{
    static Config SixParameters()
    {
        Config c;
        c.nParams = kNumPelvonarParams;
        return c;
    }
    explicit ParameterStore(HostParameters& p) : IPlugAPIBase(SixParameters()), parameters(p)
    {
        parameters.InitParams(*this);
    }
    // A host change: the parameter's store takes the plain value, then the change is applied.
    void Change(int index, double value) noexcept
    {
        GetParam(index)->Set(value);
        parameters.OnParamChange(index);
    }
    void OnParamChange(int index, EParamSource, int) override
    {
        ++applied;
        parameters.OnParamChange(index);
    }
    void SendToHost(const HostNotification&) override {}

    HostParameters& parameters;
    int applied = 0; // changes the framework applied (SetParameterValue)
};

} // namespace ZADRIX
