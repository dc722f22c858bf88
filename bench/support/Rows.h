#pragma once

#include <string>

namespace bench {

// One line of the results table, printed to standard output as
//   ROW|figure|value|baseline|ratio|goal|verdict
// for scripts/bench.sh to collect. The ratio is value / baseline, as measured side by
// side in one run.
struct Row {
    std::string figure;
    std::string value;
    std::string baseline;
    double ratio = 0.0;
    std::string goal;
    bool met = false;
    std::string note; // optional, shown under the table
};

void printRow(const Row &row);
// A free-form line that bench.sh copies under the table ("NOTE|...").
void printNote(const std::string &text);

std::string fixed(double value, int decimals);

} // namespace bench
