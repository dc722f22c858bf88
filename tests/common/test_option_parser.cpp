// The command-line reader: what it accepts, and which argument it names when Qt's parser
// refuses a line.
#include "common/OptionParser.h"

#include <gtest/gtest.h>

using quv::OptionParser;
using quv::OptionProblem;

namespace {

OptionParser makeParser()
{
    return OptionParser({QCommandLineOption(QStringList{QStringLiteral("output"), QStringLiteral("o")}, QString(),
                                            QStringLiteral("FILE")),
                         QCommandLineOption(QStringLiteral("timeout"), QString(), QStringLiteral("MS")),
                         QCommandLineOption(QStringLiteral("json"))});
}

QStringList line(const char *text)
{
    return QStringList{QStringLiteral("prog")} + QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TEST(OptionParser, NamesTheFirstArgumentThatBreaksTheLine)
{
    const struct {
        const char *args;
        OptionProblem::Kind kind;
        const char *argument;
    } cases[] = {
        {"--verbose", OptionProblem::UnknownOption, "--verbose"},
        {"a -verbose=3 --json", OptionProblem::UnknownOption, "-verbose=3"},
        {"-ofile", OptionProblem::UnknownOption, "-ofile"},
        {"--json=1 --verbose", OptionProblem::UnexpectedValue, "--json"},
        {"-o --verbose --json=1", OptionProblem::UnexpectedValue, "--json"}, // "--verbose" is the file
        {"--timeout 5 --json --timeout", OptionProblem::MissingValue, "--timeout"},
        {"a -o", OptionProblem::MissingValue, "-o"},
        {"--json --timeout= --bogus -- x", OptionProblem::UnknownOption, "--bogus"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        OptionParser parser = makeParser();
        const std::optional<OptionProblem> problem = parser.parse(line(c.args));
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->kind, c.kind);
        EXPECT_EQ(problem->argument, QString::fromUtf8(c.argument));
    }
}

TEST(OptionParser, ReadsValuesAnywhereLastOneCountsAndDoubleDashEndsOptions)
{
    OptionParser parser = makeParser();
    // An option's value is taken as it stands, even where it looks like an option.
    ASSERT_FALSE(parser.parse(line("a --timeout 5 -o --verbose --timeout=7 b -- --json -x")).has_value());
    EXPECT_EQ(parser.value(QStringLiteral("timeout")), QStringLiteral("7"));
    EXPECT_EQ(parser.value(QStringLiteral("output")), QStringLiteral("--verbose"));
    EXPECT_FALSE(parser.isSet(QStringLiteral("json")));
    EXPECT_EQ(parser.positionalArguments(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--json"), QStringLiteral("-x")}));

    // The options a refused line names are still known, so that a help option can win.
    OptionParser refused = makeParser();
    ASSERT_TRUE(refused.parse(line("--bogus --json")).has_value());
    EXPECT_TRUE(refused.isSet(QStringLiteral("json")));
}
