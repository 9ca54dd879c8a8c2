/*
 * Sends keys to an X window one at a time and measures how long the window takes to answer. With a
 * rate, keys follow a timetable and a ping goes out every 50 keys, its pong picked up between
 * later keys; at rate 0 each key waits for its answer instead. Either way the run ends by waiting
 * for the window to catch up, and a window silent for more than 10 s fails it.
 */
#include "key_typing.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <thread>

#include "probe_exit.h"

namespace probe {

namespace {

using Clock = XWindow::Clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

/* Longer than any pause the window may take, short enough to end a test. */
constexpr std::chrono::seconds kGiveUpAfter{10};
/* A ping now and then: often enough to catch a stall, rare enough to leave
   the keys' pace alone. */
constexpr std::size_t kKeysPerPing = 50;

// Good for one run: the count, the serial and the slowest time are not reset by a second `Type`.
class Typist {
public:
    Typist(XWindow& window, double keysPerSecond) : window_(window), rate_(keysPerSecond) {}

    bool Type(const std::string& keys)
    {
        started_ = Clock::now();
        const bool typed = TypeAll(keys);
        // Taken before the last wait, so the reported pace leaves out the window's catching up at
        // the end.
        finished_ = Clock::now();
        return typed && WaitUntilAnswered();
    }

    void Report() const
    {
        const double seconds = std::chrono::duration<double>(finished_ - started_).count();
        std::printf("typed %zu keys in %.3f s (%.0f keys/s); slowest answer %.1f ms\n", typed_,
                    seconds, seconds > 0 ? static_cast<double>(typed_) / seconds : 0.0,
                    slowest_.count());
    }

private:
    bool TypeAll(const std::string& keys)
    {
        for (char key : keys) {
            if (key == '\n')
                continue;
            if (rate_ > 0)
                WaitForSlot();
            if (!window_.Press(key)) {
                std::fprintf(stderr, "kakeru_probe: cannot type %#x\n", static_cast<unsigned>(key));
                return false;
            }
            ++typed_;
            if (rate_ == 0 ? !WaitUntilAnswered() : !PingNowAndThen())
                return false;
        }
        return true;
    }

    void WaitForSlot()
    {
        // Counted from the start of the run, not from the key before, so delays do not add up: at
        // 20 keys a second, the key after the first 10 is due at 0.5 s, and a late one goes out at
        // once.
        const auto slot = started_ + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(typed_ / rate_));
        std::this_thread::sleep_until(slot);
    }

    bool WaitUntilAnswered()
    {
        const auto asked = Clock::now();
        if (!window_.WaitUntilAnswered(serial_, asked + kGiveUpAfter)) {
            std::fprintf(stderr, "kakeru_probe: the window did not answer within %lld s after %zu keys\n",
                         static_cast<long long>(kGiveUpAfter.count()), typed_);
            return false;
        }
        Note(Clock::now() - asked);
        return true;
    }

    bool PingNowAndThen()
    {
        if (typed_ % kKeysPerPing == 0) {
            window_.Ping(++serial_);
            pending_[serial_] = Clock::now();
        }
        while (const auto pong = window_.NextPong(Clock::now())) {
            const auto sent = pending_.find(*pong);
            if (sent == pending_.end())
                continue;
            Note(Clock::now() - sent->second);
            // A pong settles its own ping and the earlier ones too: with 3, 4 and 5 pending, a
            // pong for 4 leaves only 5.
            pending_.erase(pending_.begin(), std::next(sent));
        }
        // Serials rise, so the map's first entry is the oldest ping still pending.
        if (!pending_.empty() && Clock::now() - pending_.begin()->second > kGiveUpAfter) {
            std::fprintf(stderr, "kakeru_probe: the window stopped answering after %zu keys\n", typed_);
            return false;
        }
        return true;
    }

    void Note(Clock::duration answerTime) { slowest_ = std::max(slowest_, Milliseconds(answerTime)); }

    XWindow& window_;
    double rate_;
    std::size_t typed_ = 0;
    std::uint32_t serial_ = 0;
    std::map<std::uint32_t, Clock::time_point> pending_;
    Clock::time_point started_;
    Clock::time_point finished_;
    Milliseconds slowest_{0};
};

} // namespace

int TypeKeys(XWindow& window, const std::string& keys, double keysPerSecond)
{
    Typist typist(window, keysPerSecond);
    const bool typed = typist.Type(keys);
    // Printed after a failure too, with the keys typed until then.
    typist.Report();
    return typed ? 0 : 1;
}

// `rate` may be null for "close", which returns before it is read.
int RunXCommand(const std::string& command, const char* window, const char* rate)
{
    // Base 0 takes the id in decimal or in hex with 0x.
    XWindow x(std::stoul(window, nullptr, 0));
    if (!x.IsOpen()) {
        std::fprintf(stderr, "kakeru_probe: cannot open the display\n");
        return kUsage;
    }
    if (command == "close") {
        x.RequestClose();
        return 0;
    }
    // Read to its end before the clock starts, so slow input cannot upset the pace.
    const std::string keys{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    return TypeKeys(x, keys, std::stod(rate));
}


} // namespace probe
