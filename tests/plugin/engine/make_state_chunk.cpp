// Writes a host state chunk: the state text given, the six parameters at their defaults and the
// bypass word off. Host-driven tests restore it with the render command's --state.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "plugin/engine/host_parameters.h"

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string text = argv[2];
    std::string chunk(4, '\0');
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(chunk.data(), &length, 4);
    chunk += text;
    for (const ZADRIX::HostParameterSpec& spec : ZADRIX::kHostParameters)
        chunk.append(reinterpret_cast<const char*>(&spec.Default), sizeof spec.Default);
    chunk.append(4, '\0');
    std::ofstream out(argv[1], std::ios::binary);
    out << chunk;
    return out ? 0 : 1;
}
