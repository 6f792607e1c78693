#pragma once
// The benchmarks' synthetic library and their timing: a library of 2,000 folders and 20,000 songs
// (20 top-level folders named after dances with 60 folders each, 773 of those with one folder
// inside, and below one of them a chain that reaches 10 levels; songs spread over every folder,
// 1,000 of them in no folder, about a third streaming), and the median and worst of repeated runs.

#include "protocol/track.h"

#include <functional>
#include <string>
#include <vector>

namespace fc::bench {

struct Synthetic {
    protocol::Library library;
    std::vector<std::string> topIds;
    std::vector<std::string> secondIdsOfFirstTop;
    std::string chainBottom;
    std::string busiestFolder; // the folder holding the most songs directly
};

Synthetic makeSyntheticLibrary();

struct Figures {
    double median = 0;
    double worst = 0;
};

// Runs `work` `runs` times; the median and the worst, in milliseconds.
Figures measure(int runs, const std::function<void()>& work);
// One line: what was measured, its median and its worst.
void report(const char* what, const Figures& figures);

} // namespace fc::bench
