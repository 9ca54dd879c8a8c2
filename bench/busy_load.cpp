// Load for the clock benchmark: one process keeping every core busy at
// normal priority until it is stopped, as a build or a video call would.

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::atomic<unsigned long> spins{0};

void Spin()
{
    for (;;)
        spins.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

int main(int argc, char* argv[])
{
    const unsigned cores = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                                    : std::thread::hardware_concurrency();
    std::vector<std::thread> spinners;
    for (unsigned core = 1; core < cores; ++core)
        spinners.emplace_back(Spin);
    Spin(); // the main thread is the last busy core; SIGTERM ends the process
}
