#pragma once
// The few command-line options of the benchmark programs ("--name value"),
// and the main() that each of them shares.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

#include "window_caption.h"

namespace kakeru::bench {

class Options {
public:
    Options(int argc, char* argv[])
    {
        for (int i = 1; i + 1 < argc; i += 2)
            values_[argv[i]] = argv[i + 1];
        if (argc % 2 == 0)
            throw std::runtime_error(std::string("option without a value: ") + argv[argc - 1]);
    }

    std::string Text(const std::string& name) const
    {
        auto found = values_.find(name);
        if (found == values_.end())
            throw std::runtime_error("missing option " + name);
        return found->second;
    }

    std::string Text(const std::string& name, const std::string& otherwise) const
    {
        auto found = values_.find(name);
        return found == values_.end() ? otherwise : found->second;
    }

    int Number(const std::string& name, int otherwise) const
    {
        auto found = values_.find(name);
        return found == values_.end() ? otherwise : std::stoi(found->second);
    }

private:
    std::map<std::string, std::string> values_;
};

/* What the start-up and memory benchmarks start, turn about: KAKERU
   (--program) and the floor (--floor), both found by the window title
   (--title, KAKERU's caption unless given). */
struct ProgramAndFloor {
    explicit ProgramAndFloor(const Options& options)
        : program(options.Text("--program")),
          floor(options.Text("--floor")),
          title(options.Text("--title", kWindowCaption))
    {
    }

    std::string program;
    std::string floor;
    std::string title;
};

/* A benchmark's main(): runs measure(options) and returns what it returns;
   an error on the way ends the program with status 1 and a line on stderr
   that starts with `name`. */
template <typename Measure>
int RunBenchmark(const char* name, int argc, char* argv[], Measure measure)
{
    try {
        return measure(Options(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return EXIT_FAILURE;
    }
}

} // namespace kakeru::bench
