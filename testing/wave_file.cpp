/*
 * Loads a sound file whole, then cuts it with a moving cursor into header fields and, from where
 * the cursor stops, samples.
 */
#include "wave_file.h"

#include <fstream>
#include <iterator>

namespace chime_test {

namespace {

// Keeps a reference, so the bytes must outlive the reader, and checks no bounds: the caller makes
// sure that enough are left.
class LittleEndianReader {
public:
    explicit LittleEndianReader(const Bytes& bytes) : bytes_(bytes) {}

    std::string Id()
    {
        std::string id(bytes_.begin() + position_, bytes_.begin() + position_ + 4);
        position_ += 4;
        return id;
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::size_t Position() const { return position_; }

private:
    std::uint64_t Unsigned(std::size_t width)
    {
        std::uint64_t value = 0;
        // The first byte is the lowest: 0x34 0x12 reads as 0x34 | 0x1200 = 0x1234.
        for (std::size_t i = 0; i < width; ++i)
            value |= std::uint64_t{bytes_[position_ + i]} << (8 * i);
        position_ += width;
        return value;
    }

    const Bytes& bytes_;
    std::size_t position_ = 0;
};

} // namespace

// A file that cannot be opened gives an empty vector, just as an empty file does.
Bytes ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<WaveFile> ParseWave(const Bytes& file)
{
    if (file.size() < kWaveHeaderBytes)
        return std::nullopt;
    LittleEndianReader in(file);
    WaveFile wave;
    // Each read moves the cursor, so these lines must keep the file's order; together they take
    // exactly the 44 bytes checked for above.
    wave.riffId = in.Id();
    wave.riffSize = in.U32();
    wave.waveId = in.Id();
    wave.formatId = in.Id();
    wave.formatSize = in.U32();
    wave.formatTag = in.U16();
    wave.channels = in.U16();
    wave.samplesPerSecond = in.U32();
    wave.bytesPerSecond = in.U32();
    wave.blockAlign = in.U16();
    wave.bitsPerSample = in.U16();
    wave.dataId = in.Id();
    wave.dataSize = in.U32();
    wave.data.assign(file.begin() + static_cast<std::ptrdiff_t>(in.Position()), file.end());
    return wave;
}

std::filesystem::path SoundFile(const std::string& name)
{
    return std::filesystem::path(CHIME_SOUNDS_DIR) / (name + ".wav");
}

// A missing or too short file gives no samples rather than an error.
Bytes SoundSamples(const std::string& name)
{
    const std::optional<WaveFile> wave = ParseWave(ReadFileBytes(SoundFile(name)));
    return wave ? wave->data : Bytes{};
}

} // namespace chime_test
