#include "bench/support/Rows.h"

#include <cstdio>

namespace bench {

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void printRow(const Row &row)
{
    std::printf("ROW|%s|%s|%s|%s|%s|%s\n", row.figure.c_str(), row.value.c_str(), row.baseline.c_str(),
                fixed(row.ratio, 3).c_str(), row.goal.c_str(), row.met ? "met" : "MISSED");
    if (!row.note.empty())
        printNote(row.note);
    std::fflush(stdout);
}

void printNote(const std::string &text)
{
    std::printf("NOTE|%s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace bench
