// libFuzzer over the random play test's event stream, with the same rules:
// each input is read byte by byte as the events of one run of the program.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "play_session.h"

namespace {

using kakeru::stress::ByteSource;

class InputBytes : public ByteSource {
public:
    InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t NextByte() override { return next_ < size_ ? data_[next_++] : 0; }
    bool Exhausted() const { return next_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
};

void StopIfBroken(const std::string& broken)
{
    if (broken.empty())
        return;
    std::fprintf(stderr, "rule broken %s\n", broken.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kakeru::stress::PlaySession session;
    StopIfBroken(session.Load());
    InputBytes bytes(data, size);
    while (!bytes.Exhausted())
        StopIfBroken(session.PlayNext(bytes));
    return 0;
}
