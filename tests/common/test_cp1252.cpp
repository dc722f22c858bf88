#include "common/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, GermanTextAndEuroRoundTripUnknownBecomesQuestionMark)
{
    const QString name = QStringLiteral("Küche Süd – Straße €");
    const QByteArray bytes = quv::toCp1252(name);
    EXPECT_EQ(bytes.size(), name.size());
    EXPECT_EQ(uchar(bytes[1]), 0xFC);  // ü
    EXPECT_EQ(uchar(bytes.back()), 0x80);  // €
    EXPECT_EQ(quv::fromCp1252(bytes.constData(), bytes.size()), name);
    EXPECT_EQ(quv::toCp1252(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    // Every byte decodes to something that encodes back to the same byte.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(quv::toCp1252(quv::fromCp1252(all.constData(), all.size())), all);
}
