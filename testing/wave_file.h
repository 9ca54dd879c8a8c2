#pragma once
// Reading RIFF WAVE files the way the tests need them: every header field
// as stored, and the samples.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace chime_test {

using Bytes = std::vector<std::uint8_t>;

struct WaveFile {
    std::string riffId;       // "RIFF"
    std::uint32_t riffSize = 0;
    std::string waveId;       // "WAVE"
    std::string formatId;     // "fmt "
    std::uint32_t formatSize = 0;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::string dataId;       // "data"
    std::uint32_t dataSize = 0;
    Bytes data;               // what follows the data chunk's header, to the end of the file
};

inline constexpr std::size_t kWaveHeaderBytes = 44; // RIFF header, 16-byte "fmt ", "data" header

Bytes ReadFileBytes(const std::filesystem::path& file);

/* Reads the header fields in their fixed places; nothing if the file is too short. */
std::optional<WaveFile> ParseWave(const Bytes& file);

/* The committed sound files, and their samples as the player should hear them. */
std::filesystem::path SoundFile(const std::string& name);
Bytes SoundSamples(const std::string& name);

} // namespace chime_test
