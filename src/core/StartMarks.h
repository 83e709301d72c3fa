#pragma once

// Where the milliseconds of a start go: with TUNEGRID_START_MARKS set in the environment, each
// mark prints "start-mark <epoch us> <what>" on standard error, so that a run can be laid beside
// the benchmark's own clock (bench/ShownProbe.cpp prints the same epoch). Unset, as always but
// when profiling, a mark costs one test of a flag read once.
namespace tunegrid {

void startMark(const char* what);

} // namespace tunegrid
